// The import controls of the catalogue, customer and supplier lists: the
// button, the box that asks for stock or balances to come in with the rows,
// and the hint about the column order.
import { Info, Upload } from "lucide-react";
import { useState } from "react";

import { Button } from "./ui/button";
import { Checkbox } from "./ui/checkbox";
import { Label } from "./ui/label";

// One import at a time: a second press while the first runs would import
// every row twice, the second time all as duplicates.
export function ImportButton({ onImport, size }: { onImport: () => Promise<void>; size?: "sm" }) {
  const [running, setRunning] = useState(false);
  const run = async () => {
    setRunning(true);
    try {
      await onImport();
    } finally {
      setRunning(false);
    }
  };
  return (
    <Button variant="outline" size={size} disabled={running} onClick={() => void run()}>
      <Upload aria-hidden="true" />
      Import from Excel
    </Button>
  );
}

export function IncludeBox({
  id,
  label,
  checked,
  onChange,
}: {
  id: string;
  label: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}) {
  return (
    <div className="flex items-center gap-2">
      <Checkbox id={id} checked={checked} onCheckedChange={(state) => onChange(state === true)} />
      <Label htmlFor={id} className="font-normal">
        {label}
      </Label>
    </div>
  );
}

export function ImportHint({ text }: { text: string }) {
  return (
    <span title={text} className="inline-flex text-muted-foreground">
      <Info aria-hidden="true" className="size-4" />
      <span className="sr-only">{text}</span>
    </span>
  );
}
