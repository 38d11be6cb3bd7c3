// This device's display preferences: the colour theme and the font size,
// kept in the page's local storage and never sent to the program. How they
// are applied lives once, in the inline script of index.html, which runs it
// before the first frame and leaves it on the window for the choices here.

export const THEMES = ["light", "dark", "system"] as const;
export type Theme = (typeof THEMES)[number];

export const FONT_SIZES = ["small", "medium", "large"] as const;
export type FontSize = (typeof FONT_SIZES)[number];

const THEME_KEY = "theme";
const FONT_SIZE_KEY = "fontSize";
const SHOW_NUMPAD_KEY = "pos.showNumpad";
const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

declare global {
  interface Window {
    applyDisplayPreferences?: () => void;
  }
}

function stored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key: string, value: string) {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage refused (a private window, say): the choice holds until the page reloads.
  }
}

function oneOf<T extends string>(values: readonly T[], value: string | null, fallback: T): T {
  return values.find((candidate) => candidate === value) ?? fallback;
}

export function storedTheme(): Theme {
  return oneOf(THEMES, stored(THEME_KEY), "system");
}

export function storedFontSize(): FontSize {
  return oneOf(FONT_SIZES, stored(FONT_SIZE_KEY), "medium");
}

export function applyDisplayPreferences() {
  window.applyDisplayPreferences?.();
}

export function chooseTheme(theme: Theme) {
  store(THEME_KEY, theme);
  applyDisplayPreferences();
}

export function chooseFontSize(size: FontSize) {
  store(FONT_SIZE_KEY, size);
  applyDisplayPreferences();
}

// Re-applies the preferences whenever the system's colour scheme changes,
// which matters while "system" is chosen; returns the unsubscribe.
export function followSystemColourScheme(): () => void {
  const query = window.matchMedia?.(DARK_SCHEME_QUERY);
  if (!query) return () => {};
  const onChange = () => applyDisplayPreferences();
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

// The register's numpad shows unless it was hidden here, and also when
// storage cannot be read.
export function storedShowNumpad(): boolean {
  return stored(SHOW_NUMPAD_KEY) !== "false";
}

export function chooseShowNumpad(shown: boolean) {
  store(SHOW_NUMPAD_KEY, shown ? "true" : "false");
}
