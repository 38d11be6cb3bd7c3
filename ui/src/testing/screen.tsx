// Rendering a screen in a unit test: a fresh query cache that does not retry,
// the browser pieces jsdom lacks and Radix's menus need, and choosing an item
// of a Radix select.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactElement } from "react";

class NoResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}

function installDomStubs() {
  globalThis.ResizeObserver ??= NoResizeObserver as unknown as typeof ResizeObserver;
  Element.prototype.scrollIntoView ??= () => {};
  Element.prototype.hasPointerCapture ??= () => false;
  Element.prototype.releasePointerCapture ??= () => {};
}

export function renderScreen(ui: ReactElement) {
  installDomStubs();
  const client = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  return { client, ...render(<QueryClientProvider client={client}>{ui}</QueryClientProvider>) };
}

// Opens the select whose trigger is labelled `label` and returns its items' texts.
export function openSelect(label: string): string[] {
  fireEvent.click(screen.getByLabelText(label));
  return within(screen.getByRole("listbox"))
    .getAllByRole("option")
    .map((option) => option.textContent ?? "");
}

export function choose(label: string, item: string) {
  openSelect(label);
  fireEvent.click(within(screen.getByRole("listbox")).getByRole("option", { name: item }));
}
