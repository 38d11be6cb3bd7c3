// A stand-in for the desktop window's bridge inside the test browser, for
// the flows that need the window's own operations: its file dialogs answer
// with the workbooks a test hands in, in order (then as cancelled), and its
// message boxes are recorded for the test to read. Commands still go to the
// command bridge that served the page, so they run in the real program.
import type { Page } from "playwright-core";

export interface PickedFile {
  name: string;
  base64: string;
}

declare global {
  interface Window {
    __shellMessages?: string[];
    __velmor?: {
      invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
      shell(op: string, args: Record<string, unknown>): Promise<unknown>;
    };
  }
}

// Takes effect from the page's next load.
export async function installDesktopShell(page: Page, picks: PickedFile[]): Promise<void> {
  await page.addInitScript((files: PickedFile[]) => {
    const queue = [...files];
    const opened = new Map<string, string>();
    const messages: string[] = [];
    window.__shellMessages = messages;
    const invoke = async (command: string, args: Record<string, unknown>) => {
      const response = await fetch("/invoke/" + command, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      const body = await response.text();
      if (response.status === 200) return body === "" ? undefined : JSON.parse(body);
      let text = body;
      try {
        const parsed: unknown = JSON.parse(body);
        if (typeof parsed === "string") text = parsed;
      } catch {
        // Not JSON: the body is the text.
      }
      throw text;
    };
    window.__velmor = {
      invoke,
      async shell(op: string, args: Record<string, unknown>) {
        switch (op) {
          case "open_file_dialog": {
            const next = queue.shift();
            if (next === undefined) return null;
            const path = "/picked/" + next.name;
            opened.set(path, next.base64);
            return path;
          }
          case "read_file": {
            const bytes = opened.get(String(args.path));
            if (bytes === undefined) throw "no file a dialog returned";
            return bytes;
          }
          case "message":
            messages.push(String(args.text));
            return null;
          case "confirm":
            return window.confirm(String(args.text));
          case "app_version":
            return invoke("get_app_version", {});
          default:
            throw `${op} is not offered in this test`;
        }
      },
    };
  }, picks);
}

// Waits for the n-th message box (from 1) and returns its text.
export async function shellMessage(page: Page, count: number): Promise<string> {
  await page.waitForFunction((wanted) => (window.__shellMessages?.length ?? 0) >= wanted, count);
  return page.evaluate((index) => window.__shellMessages![index], count - 1);
}

export function shellMessages(page: Page): Promise<string[]> {
  return page.evaluate(() => [...(window.__shellMessages ?? [])]);
}
