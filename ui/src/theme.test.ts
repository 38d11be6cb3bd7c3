// The style sheet resets Tailwind's palette and defines only the theme's own
// colours, and Tailwind silently drops a class whose colour is not defined:
// a status dot or a dark-mode shade named outside the theme simply never
// shows. Every palette shade a screen names must be one the theme defines.
import { describe, expect, it } from "vitest";

import styleSheet from "./index.css?raw";

const sources = import.meta.glob<string>(["./**/*.{ts,tsx}", "!./**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
});

const definedColours = new Set(
  [...styleSheet.matchAll(/--color-([a-z0-9-]+)\s*:/g)].map((match) => match[1]),
);

// The utilities that take a colour, longest first so "border-t" wins over "border".
const COLOUR_UTILITY =
  /^(?:inset-shadow|inset-ring|ring-offset|border-[xytrblse]|placeholder|decoration|outline|divide|accent|shadow|stroke|border|caret|fill|ring|text|from|via|bg|to)-([a-z]+-(?:50|[1-9]00|950))$/;

export interface ShadeUse {
  file: string;
  line: number;
  className: string;
  colour: string;
}

// Each class-like word of a source with its variants ("dark:", "hover:") and
// its opacity ("/40") taken off.
export function shadeUses(file: string, text: string): ShadeUse[] {
  const uses: ShadeUse[] = [];
  text.split("\n").forEach((content, index) => {
    for (const word of content.split(/[\s"'`{}()[\],;]+/)) {
      const utility = word.slice(word.lastIndexOf(":") + 1).replace(/^[!-]+/, "").replace(/\/\d+!?$/, "");
      const match = COLOUR_UTILITY.exec(utility);
      if (match) uses.push({ file, line: index + 1, className: word, colour: match[1] });
    }
  });
  return uses;
}

describe("the colours the screens name", () => {
  const uses = Object.entries(sources).flatMap(([file, text]) => shadeUses(file, text));

  it("finds the shades in the sources, variants and opacities included", () => {
    expect(shadeUses("x.tsx", 'className="dark:bg-amber-950/40 hover:text-red-700 text-sm border-2"')).toEqual([
      { file: "x.tsx", line: 1, className: "dark:bg-amber-950/40", colour: "amber-950" },
      { file: "x.tsx", line: 1, className: "hover:text-red-700", colour: "red-700" },
    ]);
    // A scan that matched nothing would pass the check below without looking.
    expect(uses.length).toBeGreaterThan(50);
  });

  it("are all defined by the theme", () => {
    const missing = uses
      .filter((use) => !definedColours.has(use.colour))
      .map((use) => `${use.file}:${use.line} ${use.className}`);
    expect(missing).toEqual([]);
  });
});
