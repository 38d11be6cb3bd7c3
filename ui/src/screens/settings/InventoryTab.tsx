// Inventory: the quantity at or below which a product counts as low stock.
import { useState } from "react";

import { Input } from "../../components/ui/input";
import { thresholdFromText, thresholdText } from "./fields";
import { Field, SaveRow, Section, type TabProps } from "./parts";

export function InventoryTab({ working, change, save }: TabProps) {
  // The text as typed; the record holds what it reads as.
  const [text, setText] = useState(() => thresholdText(working.low_stock_threshold));
  return (
    <Section
      title="Low stock threshold"
      description="Products at or below this quantity are flagged as low stock, in Products and on the Alerts page."
    >
      <Field id="low-stock-threshold" label="Threshold">
        <Input
          id="low-stock-threshold"
          className="max-w-40"
          inputMode="numeric"
          placeholder="e.g. 5"
          value={text}
          readOnly={!save.allowed}
          onChange={(event) => {
            setText(event.target.value);
            change({ low_stock_threshold: thresholdFromText(event.target.value) });
          }}
        />
      </Field>
      <SaveRow save={save} />
    </Section>
  );
}
