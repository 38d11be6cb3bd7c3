import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { discountCents, initialDiscountState, type DiscountState } from "../../lib/discount";
import { DiscountInput } from "./discount-input";

afterEach(cleanup);

function Harness({ subtotal }: { subtotal: number }) {
  const [state, setState] = useState<DiscountState>(initialDiscountState);
  return (
    <>
      <DiscountInput value={state} onChange={setState} />
      <output>{discountCents(state, subtotal)}</output>
    </>
  );
}

describe("discount input", () => {
  it("starts flat and switches the placeholder and the rule with the mode", () => {
    render(<Harness subtotal={999} />);
    const field = screen.getByRole("textbox") as HTMLInputElement;
    expect(field.placeholder).toBe("0.00");
    expect(screen.getByRole("button", { name: "$" }).getAttribute("aria-pressed")).toBe("true");

    fireEvent.change(field, { target: { value: "10" } });
    expect(screen.getByRole("status").textContent).toBe("999");

    fireEvent.click(screen.getByRole("button", { name: "%" }));
    expect(field.placeholder).toBe("0");
    expect(field.value).toBe("10");
    expect(screen.getByRole("status").textContent).toBe("100");
  });
});
