// Screenshots at the size a shopkeeper's laptop shows the window, for review.
import type { Page } from "playwright-core";

import { screenshot } from "./browser";

export const LAPTOP_VIEWPORT = { width: 1366, height: 768 };

export async function laptopScreenshot(page: Page, name: string): Promise<void> {
  await page.setViewportSize(LAPTOP_VIEWPORT);
  await screenshot(page, name);
}
