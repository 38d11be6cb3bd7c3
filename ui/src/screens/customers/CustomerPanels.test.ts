import { describe, expect, it } from "vitest";

import { customerUpdate } from "./CustomerPanels";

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
