import { describe, expect, it } from "vitest";

import type { Customer } from "../../lib/commands";
import { customerUpdate, mergedCustomerUpdate } from "./CustomerPanels";

describe("the edit panel's record", () => {
  it.each([
    {
      name: "trims every field",
      fields: { name: "  Hodan  ", phone: " 061 ", guarantorName: " Ali ", guarantorPhone: " 062 " },
      update: { id: 4, name: "Hodan", phone: "061", guarantor_name: "Ali", guarantor_phone: "062" },
    },
    {
      // Left out, the program clears the stored guarantor.
      name: "leaves cleared guarantor fields out",
      fields: { name: "Hodan", phone: "061", guarantorName: "  ", guarantorPhone: "" },
      update: { id: 4, name: "Hodan", phone: "061" },
    },
  ])("$name", ({ fields, update }) => {
    expect(customerUpdate(4, fields)).toEqual(update);
  });
});

describe("the edit panel's save", () => {
  // The panel was filled from `loaded`; another terminal then stored `stored`.
  const loaded: Customer = {
    id: 4,
    name: "Hodan",
    phone: "061",
    balance_cents: 0,
    currency: "USD",
    guarantor_name: "Ali",
    guarantor_phone: null,
  };
  const stored: Customer = { ...loaded, name: "Hodan Grocery", phone: "063", guarantor_name: "Yusuf", guarantor_phone: "064" };
  const filled = { name: "Hodan", phone: "061", guarantorName: "Ali", guarantorPhone: "" };

  it.each([
    {
      name: "nothing changed here sends the customer as stored now",
      typed: {},
      sent: { name: "Hodan Grocery", phone: "063", guarantor_name: "Yusuf", guarantor_phone: "064" },
    },
    {
      name: "a new phone keeps the name and guarantor stored elsewhere",
      typed: { phone: " 065 " },
      sent: { name: "Hodan Grocery", phone: "065", guarantor_name: "Yusuf", guarantor_phone: "064" },
    },
    {
      name: "spaces added around the name are no change",
      typed: { name: "  Hodan " },
      sent: { name: "Hodan Grocery", phone: "063", guarantor_name: "Yusuf", guarantor_phone: "064" },
    },
    {
      name: "a guarantor cleared here is cleared, though another terminal changed it",
      typed: { guarantorName: "" },
      sent: { name: "Hodan Grocery", phone: "063", guarantor_phone: "064" },
    },
    {
      name: "a guarantor phone typed here wins over the one stored",
      typed: { guarantorPhone: "069" },
      sent: { name: "Hodan Grocery", phone: "063", guarantor_name: "Yusuf", guarantor_phone: "069" },
    },
  ])("$name", ({ typed, sent }) => {
    const edited = customerUpdate(4, { ...filled, ...typed });
    expect(mergedCustomerUpdate(stored, loaded, edited)).toEqual({ id: 4, ...sent });
  });
});
