import { CircleAlert } from "lucide-react";
import { cn } from "../../lib/utils";
import { Button } from "./button";

// What a screen shows in place of data it could not load: the failure's text
// and a way to read again, never an empty list or a zero.
export function LoadFailure({ error, onRetry, className }: { error: string; onRetry: () => void; className?: string }) {
  return (
    <div role="alert" className={cn("flex flex-col items-center gap-3 py-10 text-center", className)}>
      <CircleAlert className="size-8 text-destructive" />
      <p className="max-w-md text-sm text-destructive">{error}</p>
      <Button variant="outline" size="sm" onClick={onRetry}>
        Try again
      </Button>
    </div>
  );
}
