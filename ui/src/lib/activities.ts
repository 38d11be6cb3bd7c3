// The shop's trading events as the journal records them: which entries are
// activities, what each is called, and where its row leads.
import type { JournalEntryPageItem } from "./commands";

export type ActivityKind = "sale" | "invoice" | "payment";

export const ACTIVITY_LABELS: Record<ActivityKind, string> = {
  sale: "POS Sale",
  invoice: "Invoice Sent",
  payment: "Payment Received",
};

// Asked of the journal's page as alternatives of one field, so its pages and
// its total count hold activities only.
export const ACTIVITY_FILTERS: [string, string][] = (Object.keys(ACTIVITY_LABELS) as ActivityKind[]).map((kind) => [
  "source_type",
  kind,
]);

export function activityKind(sourceType: string | null | undefined): ActivityKind | null {
  return sourceType === "sale" || sourceType === "invoice" || sourceType === "payment" ? sourceType : null;
}

export interface Activity {
  entry: ActivityEntry;
  kind: ActivityKind;
}

// A row as the journal's page sends it; a row that carries its source's id
// lets a sale open its own page.
export type ActivityEntry = Pick<JournalEntryPageItem, "id" | "entry_date" | "memo" | "source_type" | "amount_cents"> & {
  source_id?: number | null;
};

// The page's entries that are activities, in the order received; refunds,
// transfers, purchases and manual entries are left out.
export function activities(entries: readonly ActivityEntry[]): Activity[] {
  return entries.flatMap((entry) => {
    const kind = activityKind(entry.source_type);
    return kind ? [{ entry, kind }] : [];
  });
}

// "POS Sale", or "Invoice Sent — Invoice #12 sent" with the entry's memo.
export function activityTitle({ entry, kind }: Activity): string {
  return entry.memo ? `${ACTIVITY_LABELS[kind]} — ${entry.memo}` : ACTIVITY_LABELS[kind];
}

export function activityLink({ entry, kind }: Activity): string {
  if (kind === "sale" && entry.source_id != null) return `/sales/${entry.source_id}`;
  return `/journal/${entry.id}`;
}
