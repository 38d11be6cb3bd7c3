// The desktop window's bridge object. It exists only inside the desktop
// window; a page served to a plain browser (the browser tests) has none.

export interface VelmorBridge {
  // Runs a named command; resolves with its reply, rejects with its error text.
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  // Runs one of the shell operations the window allows the page.
  shell(op: string, args: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __velmor?: VelmorBridge;
  }
}

export function desktopBridge(): VelmorBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__velmor;
}
