// The net-profit margin as a ring of ticks, lit clockwise from the top.
import { litTicks, RING_TICKS } from "../../lib/statements";
import { cn } from "../../lib/utils";

// A margin that is not known yet, or whose data failed, lights no tick and
// shows "…" or "—" in place of a percentage.
export function MarginRing({ percent }: { percent: number | "…" | "—" }) {
  const known = typeof percent === "number";
  const lit = known ? litTicks(percent) : 0;
  const text = known ? `${percent}%` : percent;
  return (
    <div className="relative size-44" role="img" aria-label={`Margin ${text}`}>
      <svg viewBox="0 0 200 200" className="size-full">
        {Array.from({ length: RING_TICKS }, (_, tick) => (
          <line
            key={tick}
            data-lit={tick < lit ? "true" : "false"}
            x1={100}
            y1={15}
            x2={100}
            y2={31}
            strokeWidth={3}
            strokeLinecap="round"
            transform={`rotate(${tick * 7.5} 100 100)`}
            className={cn(tick < lit ? "stroke-primary" : "stroke-muted-foreground/25")}
          />
        ))}
      </svg>
      <div className="absolute inset-0 flex flex-col items-center justify-center">
        <span className="text-4xl font-bold tabular-nums">{text}</span>
        <span className="text-xs text-muted-foreground">From yesterday</span>
      </div>
    </div>
  );
}
