import type { ReactNode } from "react";
import { cn } from "../../lib/utils";
import { Button } from "./button";

export interface PagerProps {
  page: number;
  pageCount: number;
  onPageChange: (page: number) => void;
  // The screen's own count text, at the left.
  children?: ReactNode;
  className?: string;
}

export function Pager({ page, pageCount, onPageChange, children, className }: PagerProps) {
  return (
    <div className={cn("flex items-center justify-between gap-4", className)}>
      <div className="text-sm text-muted-foreground">{children}</div>
      <div className="flex items-center gap-2">
        <Button variant="outline" size="sm" disabled={page <= 1} onClick={() => onPageChange(page - 1)}>
          Previous
        </Button>
        <span className="text-sm">{"Page " + page + " of " + pageCount}</span>
        <Button variant="outline" size="sm" disabled={page >= pageCount} onClick={() => onPageChange(page + 1)}>
          Next
        </Button>
      </div>
    </div>
  );
}
