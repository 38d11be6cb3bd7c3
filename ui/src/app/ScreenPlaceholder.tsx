// Stands in for a screen that is not built yet, so its route and its
// navigation can already be followed.
import { cn } from "../lib/utils";

export function ScreenPlaceholder({ title, className }: { title: string; className?: string }) {
  return <h1 className={cn("text-2xl font-semibold tracking-tight", className)}>{title}</h1>;
}
