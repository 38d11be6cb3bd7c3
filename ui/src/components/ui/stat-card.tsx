import type { ReactNode } from "react";
import { cn } from "../../lib/utils";
import { Card } from "./card";

export interface StatCardProps {
  title: ReactNode;
  value: ReactNode;
  icon?: ReactNode;
  variant?: "default" | "primary";
  className?: string;
}

export function StatCard({ title, value, icon, variant = "default", className }: StatCardProps) {
  const primary = variant === "primary";
  return (
    <Card className={cn("gap-3 px-6", primary && "border-primary bg-primary text-primary-foreground", className)}>
      <div className="flex items-start justify-between gap-2">
        <div className={cn("text-sm font-medium", primary ? "text-primary-foreground/80" : "text-muted-foreground")}>
          {title}
        </div>
        {icon && <div className={cn("shrink-0", !primary && "text-muted-foreground")}>{icon}</div>}
      </div>
      <div className="text-2xl font-bold">{value}</div>
    </Card>
  );
}
