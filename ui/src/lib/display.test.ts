import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import pageSource from "../../index.html?raw";
import { chooseFontSize, chooseTheme, followSystemColourScheme, storedFontSize, storedTheme } from "./display";

// The page's own start-up script, run as the page runs it.
const startScript = /<script>([\s\S]*?)<\/script>/.exec(pageSource)![1];

let systemDark = false;
const schemeListeners = new Set<() => void>();

function setSystemDark(dark: boolean) {
  systemDark = dark;
  for (const listener of schemeListeners) listener();
}

function startPage() {
  window.eval(startScript);
}

const root = document.documentElement;
const isDark = () => root.classList.contains("dark");

beforeEach(() => {
  systemDark = false;
  schemeListeners.clear();
  vi.stubGlobal("matchMedia", (query: string) => ({
    get matches() {
      return query === "(prefers-color-scheme: dark)" && systemDark;
    },
    addEventListener: (_type: string, listener: () => void) => schemeListeners.add(listener),
    removeEventListener: (_type: string, listener: () => void) => schemeListeners.delete(listener),
  }));
  localStorage.clear();
  root.className = "";
  root.style.fontSize = "";
});

afterEach(() => {
  delete window.applyDisplayPreferences;
});

describe("at page start", () => {
  it.each([
    { theme: null, systemDark: false, dark: false },
    { theme: null, systemDark: true, dark: true },
    { theme: "system", systemDark: true, dark: true },
    { theme: "light", systemDark: true, dark: false },
    { theme: "dark", systemDark: false, dark: true },
    { theme: "sepia", systemDark: true, dark: false },
  ])("theme $theme with the system dark $systemDark is dark: $dark", ({ theme, systemDark: dark, dark: expected }) => {
    if (theme !== null) localStorage.setItem("theme", theme);
    setSystemDark(dark);
    startPage();
    expect(isDark()).toBe(expected);
  });

  it.each([
    [null, "100%"],
    ["small", "87.5%"],
    ["medium", "100%"],
    ["large", "112.5%"],
    ["constructor", "100%"],
  ])("font size %s sets the root to %s", (size, percent) => {
    if (size !== null) localStorage.setItem("fontSize", size);
    startPage();
    expect(root.style.fontSize).toBe(percent);
  });
});

describe("choosing", () => {
  beforeEach(startPage);

  it("stores the theme and applies it at once, setting and clearing the dark class", () => {
    chooseTheme("dark");
    expect(localStorage.getItem("theme")).toBe("dark");
    expect(isDark()).toBe(true);
    chooseTheme("light");
    expect(isDark()).toBe(false);
    expect(storedTheme()).toBe("light");
  });

  it("stores the font size and applies it at once", () => {
    chooseFontSize("large");
    expect(localStorage.getItem("fontSize")).toBe("large");
    expect(root.style.fontSize).toBe("112.5%");
    expect(storedFontSize()).toBe("large");
  });

  it("follows the system's colour scheme while subscribed and the theme is system", () => {
    chooseTheme("system");
    const stop = followSystemColourScheme();
    setSystemDark(true);
    expect(isDark()).toBe(true);
    chooseTheme("light");
    setSystemDark(false);
    setSystemDark(true);
    expect(isDark()).toBe(false);
    chooseTheme("system");
    stop();
    setSystemDark(false);
    expect(isDark()).toBe(true);
  });

  it("reads an unknown stored value as the default", () => {
    localStorage.setItem("theme", "sepia");
    localStorage.setItem("fontSize", "huge");
    expect(storedTheme()).toBe("system");
    expect(storedFontSize()).toBe("medium");
  });
});
