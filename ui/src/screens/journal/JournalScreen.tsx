// The journal a page at a time, newest first, filtered by what produced each
// entry, with the panels that post by hand.
import { ArrowRight, Plus } from "lucide-react";
import { useState } from "react";
import { Link } from "react-router";

import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent } from "../../components/ui/card";
import { Label } from "../../components/ui/label";
import { LoadFailure } from "../../components/ui/load-failure";
import { NewDataBanner } from "../../components/ui/new-data-banner";
import { Pager } from "../../components/ui/pager";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke, type JournalEntryPageItem } from "../../lib/commands";
import { formatAmount } from "../../lib/format";
import { SOURCE_LABELS, sourceLabel } from "../../lib/ledger";
import { usePagedList, type PageQuery } from "../../lib/pagedList";
import { NewJournalEntryPanel, TransferFundsPanel } from "./JournalPanels";

const COLUMNS = 6;
const ALL = "all";

const readPage = ({ page, page_size, filters }: PageQuery) =>
  invoke("get_journal_entries_page", { request: { page, page_size, filters, search: null } });

const entryCount = (count: number) => `${count} ${count === 1 ? "entry" : "entries"}`;

export function JournalScreen() {
  const list = usePagedList<JournalEntryPageItem>("journalEntries", readPage);
  const [posting, setPosting] = useState(false);
  const [transferring, setTransferring] = useState(false);
  const failed = list.error !== null && list.items.length === 0;
  const source = list.filters?.[0]?.[1] ?? ALL;

  return (
    <Card className="overflow-hidden">
      <CardContent className="flex flex-col gap-4 pt-6">
        <div className="flex flex-wrap items-start justify-between gap-4">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight">Journal Entries</h1>
            {!failed && !list.isFirstLoad && <p className="text-sm text-muted-foreground">{entryCount(list.items.length)}</p>}
          </div>
          <div className="flex flex-wrap items-center gap-2">
            <Button variant="outline" onClick={() => setTransferring(true)}>
              <ArrowRight aria-hidden="true" />
              Transfer Funds
            </Button>
            <Button onClick={() => setPosting(true)}>
              <Plus aria-hidden="true" />
              New journal entry
            </Button>
          </div>
        </div>

        <div className="grid w-56 gap-2">
          <Label htmlFor="journal-source">Source Type:</Label>
          <Select
            value={source}
            onValueChange={(chosen) => list.setFilters(chosen === ALL ? null : [["source_type", chosen]])}
          >
            <SelectTrigger id="journal-source">
              <SelectValue placeholder="Source" />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value={ALL}>All</SelectItem>
              {Object.entries(SOURCE_LABELS).map(([value, label]) => (
                <SelectItem key={value} value={value}>
                  {label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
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
                  <TableHead>Num#</TableHead>
                  <TableHead>Date</TableHead>
                  <TableHead>Memo</TableHead>
                  <TableHead>Source</TableHead>
                  <TableHead className="text-right">Debits</TableHead>
                  <TableHead className="text-right">Credits</TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {list.isFirstLoad ? (
                  <TableMessageRow colSpan={COLUMNS}>Loading…</TableMessageRow>
                ) : list.items.length === 0 ? (
                  <TableMessageRow colSpan={COLUMNS}>No journal entries yet — post your first one above.</TableMessageRow>
                ) : (
                  list.items.map((entry) => (
                    <TableRow key={entry.id}>
                      <TableCell>
                        <Link to={`/journal/${entry.id}`} className="text-muted-foreground hover:underline">
                          {`#${entry.id}`}
                        </Link>
                      </TableCell>
                      <TableCell>{entry.entry_date}</TableCell>
                      <TableCell className="font-medium">{entry.memo ?? "—"}</TableCell>
                      <TableCell>
                        <Badge variant="outline">{sourceLabel(entry.source_type)}</Badge>
                      </TableCell>
                      <TableCell className="text-right tabular-nums">{formatAmount(entry.total_debit_cents)}</TableCell>
                      <TableCell className="text-right tabular-nums">{formatAmount(entry.total_credit_cents)}</TableCell>
                    </TableRow>
                  ))
                )}
              </TableBody>
            </Table>
            <Pager page={list.page} pageCount={list.pageCount} onPageChange={list.setPage}>
              {!list.isFirstLoad && `${entryCount(list.totalCount)} total`}
            </Pager>
          </>
        )}
      </CardContent>
      <NewJournalEntryPanel open={posting} onOpenChange={setPosting} />
      <TransferFundsPanel open={transferring} onOpenChange={setTransferring} />
    </Card>
  );
}
