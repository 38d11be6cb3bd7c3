import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useState } from "react";

import { Numpad } from "./Numpad";

afterEach(cleanup);

// The numpad under a register that keeps its text and selection.
function Harness({ start, token }: { start: string; token: number | null }) {
  const [value, setValue] = useState(start);
  return (
    <>
      <Numpad value={value} onChange={setValue} resetToken={token} disabled={token === null} />
      <output>{value}</output>
    </>
  );
}

const press = (...keys: string[]) => keys.forEach((key) => fireEvent.click(screen.getByRole("button", { name: key })));
const shown = () => screen.getByRole("status").textContent;

describe("the numpad's fresh start", () => {
  it("appends at first display, and replaces after the selection changes", () => {
    const { rerender } = render(<Harness start="1" token={7} />);
    press("5");
    expect(shown()).toBe("15");
    rerender(<Harness start="1" token={8} />);
    press("2", "3");
    expect(shown()).toBe("23");
  });

  it("does nothing while no line is selected", () => {
    render(<Harness start="4" token={null} />);
    press("9", "Clear", "Backspace");
    expect(shown()).toBe("4");
  });

  it("takes digits, Backspace and Escape from the keyboard", () => {
    render(<Harness start="4" token={1} />);
    const pad = screen.getByRole("group", { name: "Numpad" });
    for (const key of ["6", "Backspace", "7", "Escape", "2"]) fireEvent.keyDown(pad, { key });
    expect(shown()).toBe("12");
  });
});
