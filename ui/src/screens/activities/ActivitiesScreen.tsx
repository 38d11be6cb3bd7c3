// The activities feed: every sale, invoice sent and payment received, newest
// first, a page of the journal at a time. It only reads.
import { CreditCard, FileText, Receipt, type LucideIcon } from "lucide-react";
import { Link } from "react-router";

import { Badge } from "../../components/ui/badge";
import { Card, CardContent } from "../../components/ui/card";
import { LoadFailure } from "../../components/ui/load-failure";
import { NewDataBanner } from "../../components/ui/new-data-banner";
import { Pager } from "../../components/ui/pager";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { ACTIVITY_FILTERS, activities, activityLink, activityTitle, type Activity, type ActivityEntry, type ActivityKind } from "../../lib/activities";
import { invoke } from "../../lib/commands";
import { formatMoney } from "../../lib/format";
import { usePagedList, type PageQuery } from "../../lib/pagedList";

const COLUMNS = 4;
const PAGE_SIZE = 10;

const readPage = ({ page, page_size }: PageQuery) =>
  invoke("get_journal_entries_page", { request: { page, page_size, filters: ACTIVITY_FILTERS, search: null } });

const KIND_LOOK: Record<ActivityKind, { icon: LucideIcon; tint: string }> = {
  sale: { icon: CreditCard, tint: "bg-blue-100 text-blue-700 dark:bg-blue-900/40 dark:text-blue-200" },
  invoice: { icon: FileText, tint: "bg-indigo-100 text-indigo-700 dark:bg-indigo-900/40 dark:text-indigo-200" },
  payment: { icon: Receipt, tint: "bg-emerald-100 text-emerald-700 dark:bg-emerald-900/40 dark:text-emerald-200" },
};

export function ActivitiesScreen() {
  const list = usePagedList<ActivityEntry>("activities", readPage, PAGE_SIZE);
  const rows = activities(list.items);
  // Nothing to show but the failure: no "No activity yet.", no count of 0.
  const failed = list.error !== null && list.items.length === 0 && !list.isFirstLoad;

  return (
    <Card>
      <CardContent className="flex flex-col gap-4 pt-6">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight">Activities</h1>
          <p className="text-sm text-muted-foreground">Every sale, invoice, and payment, most recent first.</p>
        </div>

        {failed ? (
          <LoadFailure error={failureText(list.error)} onRetry={() => void list.refetch()} />
        ) : (
          <>
            {list.error && <p role="alert" className="text-sm text-destructive">{failureText(list.error)}</p>}
            <NewDataBanner show={list.hasNewData} onRefresh={() => void list.refreshToLatest()} />

            <Table>
              <TableHeader>
                <TableRow>
                  <TableHead>Activity</TableHead>
                  <TableHead>Amount</TableHead>
                  <TableHead>Status</TableHead>
                  <TableHead>Date</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {list.isFirstLoad ? (
                  <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
                ) : rows.length === 0 ? (
                  <TableMessageRow colSpan={COLUMNS}>No activity yet.</TableMessageRow>
                ) : (
                  rows.map((activity) => <ActivityRow key={activity.entry.id} activity={activity} />)
                )}
              </TableBody>
            </Table>

            <Pager page={list.page} pageCount={list.pageCount} onPageChange={list.setPage}>
              {!list.isFirstLoad && `${list.totalCount} activities total`}
            </Pager>
          </>
        )}
      </CardContent>
    </Card>
  );
}

function ActivityRow({ activity }: { activity: Activity }) {
  const { icon: Icon, tint } = KIND_LOOK[activity.kind];
  return (
    <TableRow>
      <TableCell>
        <Link to={activityLink(activity)} className="flex items-center gap-3 hover:underline">
          <span className={`flex size-7 shrink-0 items-center justify-center rounded-md ${tint}`}>
            <Icon aria-hidden="true" className="size-4" />
          </span>
          <span>{activityTitle(activity)}</span>
        </Link>
      </TableCell>
      <TableCell className="tabular-nums">{formatMoney(activity.entry.amount_cents)}</TableCell>
      <TableCell>
        <Badge variant="outline" className="gap-1.5">
          <span aria-hidden="true" className="inline-block size-1.5 shrink-0 rounded-full bg-emerald-500" />
          Posted
        </Badge>
      </TableCell>
      <TableCell className="text-muted-foreground">{activity.entry.entry_date}</TableCell>
    </TableRow>
  );
}
