// What the report pages share: the card with the way back to the hub and the
// heading with its tools, the statement lines, the check and warning
// banners, and how a figure that could not be loaded is shown.
import type { UseQueryResult } from "@tanstack/react-query";
import { ArrowLeft, CircleCheck, CircleX, TriangleAlert } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";

import { buttonClasses } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { LoadFailure } from "../../components/ui/load-failure";
import { failureText } from "../../gate/errorText";
import type { AppSettings } from "../../lib/commands";
import { cn } from "../../lib/utils";

export function ReportPage({
  title,
  description,
  tools,
  children,
}: {
  title: string;
  description: string;
  tools?: ReactNode;
  children: ReactNode;
}) {
  return (
    <Card>
      <CardContent className="flex flex-col gap-6">
        <Link to="/report" className="flex w-fit items-center gap-2 text-sm text-muted-foreground hover:text-foreground">
          <span className={buttonClasses("outline", "icon", "size-8 rounded-full")}>
            <ArrowLeft aria-hidden="true" />
          </span>
          Back to Reports
        </Link>
        <div className="flex flex-wrap items-end justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
            <p className="text-sm text-muted-foreground">{description}</p>
          </div>
          {tools && <div className="flex flex-wrap items-end gap-3">{tools}</div>}
        </div>
        {children}
      </CardContent>
    </Card>
  );
}

export type LineKind = "plain" | "indented" | "sub-account" | "total";

export function StatementLine({
  label,
  amount,
  kind = "plain",
  className,
}: {
  label: string;
  amount: ReactNode;
  kind?: LineKind;
  className?: string;
}) {
  return (
    <div
      role="row"
      className={cn(
        "flex items-baseline justify-between gap-4 border-b py-2 last:border-b-0",
        kind === "indented" && "pl-4 text-muted-foreground",
        kind === "sub-account" && "pl-8 text-sm text-muted-foreground",
        kind === "total" && "border-t border-t-foreground/30 text-lg font-semibold",
        className,
      )}
    >
      <span role="cell">{label}</span>
      <span role="cell" className="tabular-nums">
        {amount}
      </span>
    </div>
  );
}

// Statement lines as one table for assistive technology and the tests.
export function StatementLines({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div role="table" aria-label={label} className="flex flex-col">
      {children}
    </div>
  );
}

export function CheckBanner({ ok, children }: { ok: boolean; children: ReactNode }) {
  const Icon = ok ? CircleCheck : CircleX;
  return (
    <div
      role="status"
      className={cn(
        "flex items-center gap-2 rounded-lg border px-4 py-3 text-sm font-medium",
        ok
          ? "border-emerald-300 bg-emerald-50 text-emerald-800 dark:border-emerald-800 dark:bg-emerald-950/40 dark:text-emerald-200"
          : "border-red-300 bg-red-50 text-red-800 dark:border-red-800 dark:bg-red-950/40 dark:text-red-200",
      )}
    >
      <Icon aria-hidden="true" className="size-4 shrink-0" />
      {children}
    </div>
  );
}

export function WarningBanner({ children }: { children: ReactNode }) {
  return (
    <div
      role="note"
      className="flex items-center gap-2 rounded-lg border border-amber-300 bg-amber-50 px-4 py-3 text-sm text-amber-800 dark:border-amber-800 dark:bg-amber-950/40 dark:text-amber-200"
    >
      <TriangleAlert aria-hidden="true" className="size-4 shrink-0" />
      {children}
    </div>
  );
}

export function Loading() {
  return <p className="text-sm text-muted-foreground">Loading…</p>;
}

// A statement's state as a page shows it: the failure with "Try again",
// "Loading…", or the figures. Figures already shown stay while another
// period's are read.
export function StatementState<T>({
  query,
  children,
}: {
  query: UseQueryResult<T>;
  children: (data: T) => ReactNode;
}) {
  if (query.isError) {
    return <LoadFailure error={failureText(query.error)} onRetry={() => void query.refetch()} className="py-6" />;
  }
  if (query.data === undefined) return <Loading />;
  return children(query.data);
}

// The settings name the accounts a statement is read for: until they are
// read no warning about a missing account is true, and no statement is asked.
export function SettingsState({ settings, children }: { settings: UseQueryResult<AppSettings>; children: ReactNode }) {
  return (
    <StatementState query={settings}>
      {() => children}
    </StatementState>
  );
}

// The failures among a screen's reads, each text once, with one "Try again"
// that reads the failed ones again. Figures that depend on them show "—".
export function FailedReads({ queries }: { queries: readonly UseQueryResult<unknown>[] }) {
  const failed = queries.filter((query) => query.isError);
  if (failed.length === 0) return null;
  const texts = [...new Set(failed.map((query) => failureText(query.error)))];
  return (
    <LoadFailure
      error={texts.join(" · ")}
      onRetry={() => failed.forEach((query) => void query.refetch())}
      className="rounded-lg border border-destructive/30 py-4"
    />
  );
}

// What a figure shows: "…" while its reads load, "—" when one failed.
export function figure<T>(queries: readonly UseQueryResult<unknown>[], show: () => T): T | "…" | "—" {
  if (queries.some((query) => query.isError)) return "—";
  if (queries.some((query) => query.data === undefined)) return "…";
  return show();
}
