import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Pager } from "./pager";

afterEach(cleanup);

describe("pager", () => {
  it.each([
    [1, 1, true, true],
    [1, 3, true, false],
    [2, 3, false, false],
    [3, 3, false, true],
  ])("on page %d of %d: Previous disabled %s, Next disabled %s", (page, pages, previousOff, nextOff) => {
    render(<Pager page={page} pageCount={pages} onPageChange={() => {}} />);
    expect(screen.getByText(`Page ${page} of ${pages}`)).toBeTruthy();
    expect((screen.getByRole("button", { name: "Previous" }) as HTMLButtonElement).disabled).toBe(previousOff);
    expect((screen.getByRole("button", { name: "Next" }) as HTMLButtonElement).disabled).toBe(nextOff);
  });

  it("moves one page at a time", () => {
    const onPageChange = vi.fn();
    render(
      <Pager page={2} pageCount={3} onPageChange={onPageChange}>
        45 invoices
      </Pager>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    fireEvent.click(screen.getByRole("button", { name: "Previous" }));
    expect(onPageChange.mock.calls).toEqual([[3], [1]]);
    expect(screen.getByText("45 invoices")).toBeTruthy();
  });
});
