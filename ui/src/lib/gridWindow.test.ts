import { describe, expect, it } from "vitest";

import { gridWindow, UNMEASURED_CARDS, type GridLayout } from "./gridWindow";

// Four cards to a row, 120 px cards with a 12 px gap, 600 px in view: five
// rows show (600 / 132 = 4.5), two more are drawn either side.
const LAYOUT: GridLayout = { columns: 4, rowPitch: 132, gap: 12, viewportHeight: 600 };
const bottomOf = (count: number) => Math.ceil(count / 4) * 132 - 12 - 600;

describe("the drawn part of the product grid", () => {
  it.each([
    { name: "before it is measured, a screenful", count: 20_000, layout: null, scrollTop: 0, window: [0, UNMEASURED_CARDS, 0, 0] },
    { name: "before it is measured, a short list whole", count: 10, layout: null, scrollTop: 0, window: [0, 10, 0, 0] },
    { name: "an empty catalogue", count: 0, layout: LAYOUT, scrollTop: 0, window: [0, 0, 0, 0] },
    { name: "the top: the rows in view and two below", count: 20_000, layout: LAYOUT, scrollTop: 0, window: [0, 28, 0, 659_988] },
    // Row 100 at the top: rows 98 to 106 are drawn.
    { name: "the middle: two rows either side", count: 20_000, layout: LAYOUT, scrollTop: 13_200, window: [392, 428, 12_936, 659_988] },
    // Half a row further, a sixth row shows in part at the foot of the view.
    { name: "half a row scrolled draws the row shown in part", count: 20_000, layout: LAYOUT, scrollTop: 13_266, window: [392, 432, 12_936, 659_988] },
    // 2,501 rows, the last holding three cards.
    { name: "the end, with its short last row", count: 10_003, layout: LAYOUT, scrollTop: bottomOf(10_003), window: [9_976, 10_003, 329_208, 330_120] },
    { name: "a position past the end of a catalogue that shrank", count: 10_003, layout: LAYOUT, scrollTop: 5_000_000, window: [9_976, 10_003, 329_208, 330_120] },
    { name: "an elastic scroll above the top", count: 20_000, layout: LAYOUT, scrollTop: -40, window: [0, 28, 0, 659_988] },
    { name: "fewer cards than fill the view", count: 6, layout: LAYOUT, scrollTop: 0, window: [0, 6, 0, 252] },
  ])("$name", ({ count, layout, scrollTop, window }) => {
    const drawn = gridWindow(count, layout, scrollTop);
    expect([drawn.start, drawn.end, drawn.offsetTop, drawn.totalHeight]).toEqual(window);
  });

  it("draws the same number of cards wherever the view is, however long the catalogue", () => {
    for (const count of [2_000, 20_000, 200_000]) {
      const drawn = gridWindow(count, LAYOUT, 40 * 132);
      expect(drawn.end - drawn.start).toBe(36);
    }
  });
});
