// A second window on the same program, as another terminal of the shop
// would show it, signed in as a member of its staff. The bridge keeps one
// session, so both pages act as whoever signed in last.
import type { Browser, BrowserContext, Page } from "playwright-core";

import { PinLoginPage } from "../pages/pinLoginPage";
import { ShellPage } from "../pages/shellPage";
import { newPage } from "./browser";
import type { SignedIn, StaffMember } from "./signedIn";

export interface SecondTerminal {
  context: BrowserContext;
  page: Page;
  shell: ShellPage;
  close(): Promise<void>;
}

export async function secondTerminal(browser: Browser, current: SignedIn, member: StaffMember = current.user): Promise<SecondTerminal> {
  const { context, page } = await newPage(browser);
  await page.goto(current.bridge.url);
  await new PinLoginPage(page).signIn(member.pin);
  const shell = new ShellPage(page);
  await (member.role === "cashier" ? shell.exitPos() : shell.posMode()).waitFor();
  return { context, page, shell, close: () => context.close() };
}
