// A date picker: a small label over a button showing the chosen day, and a
// one-month calendar in a popover. The value is a local calendar date as
// YYYY-MM-DD; picking a day stores it and closes the calendar.
import { CalendarDays, ChevronLeft, ChevronRight } from "lucide-react";
import { useId, useState } from "react";
import { DayPicker } from "react-day-picker";

import { localDate, parseLocalDate } from "../../lib/format";
import { cn } from "../../lib/utils";
import { Button, buttonClasses } from "./button";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

// "Jan 5, 2026".
export function shortDateText(value: string): string {
  const date = parseLocalDate(value);
  if (!date) return value;
  return date.toLocaleDateString("en-US", { month: "short", day: "numeric", year: "numeric" });
}

export function DatePicker({
  label,
  value,
  onChange,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
}) {
  const [open, setOpen] = useState(false);
  const labelId = useId();
  const selected = parseLocalDate(value) ?? undefined;
  return (
    <div className="flex flex-col gap-1">
      <span id={labelId} className="text-xs font-medium text-muted-foreground">
        {label}
      </span>
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <Button variant="outline" aria-labelledby={labelId} aria-describedby={`${labelId}-value`} className="w-40 justify-start font-normal">
            <CalendarDays aria-hidden="true" />
            <span id={`${labelId}-value`}>{shortDateText(value)}</span>
          </Button>
        </PopoverTrigger>
        <PopoverContent align="end" className="w-auto p-2">
          <DayPicker
            mode="single"
            required
            showOutsideDays
            selected={selected}
            defaultMonth={selected}
            onSelect={(day) => {
              onChange(localDate(day));
              setOpen(false);
            }}
            components={{
              Chevron: ({ orientation }) =>
                orientation === "left" ? <ChevronLeft className="size-4" /> : <ChevronRight className="size-4" />,
            }}
            classNames={{
              root: "relative text-sm",
              months: "flex flex-col",
              month: "flex flex-col gap-2",
              month_caption: "flex h-8 items-center justify-center font-medium",
              nav: "absolute inset-x-0 top-0 flex h-8 items-center justify-between",
              button_previous: buttonClasses("ghost", "icon", "size-8"),
              button_next: buttonClasses("ghost", "icon", "size-8"),
              weekdays: "flex",
              weekday: "w-9 text-center text-xs font-normal text-muted-foreground",
              week: "mt-1 flex",
              day: "size-9 p-0 text-center",
              day_button: cn(buttonClasses("ghost", "icon", "size-9 font-normal")),
              selected: "[&>button]:bg-primary [&>button]:text-primary-foreground [&>button]:hover:bg-primary",
              today: "[&>button]:border [&>button]:border-primary/50 [&>button]:font-semibold",
              outside: "text-muted-foreground/50",
            }}
          />
        </PopoverContent>
      </Popover>
    </div>
  );
}
