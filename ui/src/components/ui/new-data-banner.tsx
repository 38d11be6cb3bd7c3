import { RefreshCw } from "lucide-react";
import { cn } from "../../lib/utils";
import { Button } from "./button";

export interface NewDataBannerProps {
  show: boolean;
  onRefresh: () => void;
  className?: string;
}

export function NewDataBanner({ show, onRefresh, className }: NewDataBannerProps) {
  if (!show) return null;
  return (
    <div
      role="status"
      className={cn(
        "flex items-center justify-between gap-3 rounded-lg border border-primary/40 bg-primary/10 px-4 py-2 text-sm text-primary",
        className,
      )}
    >
      <div className="flex items-center gap-2">
        <RefreshCw className="size-4" />
        <span>New data is available.</span>
      </div>
      <Button variant="outline" size="sm" onClick={onRefresh}>
        Refresh
      </Button>
    </div>
  );
}
