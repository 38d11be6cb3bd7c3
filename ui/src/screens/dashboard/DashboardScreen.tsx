// The start page of owners and bookkeepers: cash on hand, all-time revenue,
// expenses and profit, what customers owe, the margin ring and the newest
// sales, invoices and payments. Every figure comes from the program's lists;
// one whose data could not be read shows "—" under the failure, never $0.00.
import { useQuery } from "@tanstack/react-query";
import { CreditCard, DollarSign, FileText, Receipt, TrendingDown, TrendingUp, Users } from "lucide-react";
import { Link } from "react-router";

import { Badge } from "../../components/ui/badge";
import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { LoadFailure } from "../../components/ui/load-failure";
import { StatCard } from "../../components/ui/stat-card";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import { invoke } from "../../lib/commands";
import { useCustomers } from "../../lib/customers";
import { formatMoney } from "../../lib/format";
import { useAccounts, useTrialBalance } from "../../lib/ledger";
import { queryKeys } from "../../lib/queryClient";
import { useSettings } from "../../lib/settings";
import {
  activityLabel,
  cashAccounts,
  currentCash,
  greeting,
  marginPercent,
  owedTotal,
  profitAndLoss,
  recentActivities,
  type ActivityKind,
} from "../../lib/statements";
import { cn } from "../../lib/utils";
import { FailedReads, figure } from "../reports/parts";
import { MarginRing } from "./MarginRing";

const RECENT_COUNT = 8;

const ACTIVITY_ICONS: Record<ActivityKind, { icon: typeof CreditCard; square: string }> = {
  sale: { icon: CreditCard, square: "bg-blue-100 text-blue-700 dark:bg-blue-900/40 dark:text-blue-200" },
  invoice: { icon: FileText, square: "bg-indigo-100 text-indigo-700 dark:bg-indigo-900/40 dark:text-indigo-200" },
  payment: { icon: Receipt, square: "bg-emerald-100 text-emerald-700 dark:bg-emerald-900/40 dark:text-emerald-200" },
};

export function DashboardScreen() {
  const settings = useSettings();
  const trialBalance = useTrialBalance();
  const accounts = useAccounts();
  const customers = useCustomers();

  const totalsReads = [accounts, trialBalance];
  const totals =
    accounts.data && trialBalance.data ? profitAndLoss(accounts.data, trialBalance.data) : null;
  const money = (cents: (t: NonNullable<typeof totals>) => number) => figure(totalsReads, () => formatMoney(cents(totals!)));

  return (
    <div className="flex flex-col gap-6">
      <div>
        <h1 className="text-3xl font-bold tracking-tight">{greeting(new Date().getHours())}</h1>
        <p className="text-sm text-muted-foreground">Stay on top of your tasks, monitor progress, and track status.</p>
      </div>
      <FailedReads queries={[settings, trialBalance, accounts, customers]} />
      <div className="grid gap-4 lg:grid-cols-12">
        <TotalBalanceCard />
        <div className="grid gap-4 sm:grid-cols-2 lg:col-span-5">
          <StatCard
            title="Total Revenue"
            variant="primary"
            icon={<TrendingUp aria-hidden="true" className="size-4" />}
            value={money((t) => t.revenueCents)}
          />
          <StatCard
            title="Total Expenses"
            icon={<TrendingDown aria-hidden="true" className="size-4" />}
            value={money((t) => t.expensesCents)}
          />
          <StatCard
            title="Net Profit"
            icon={<DollarSign aria-hidden="true" className="size-4" />}
            value={money((t) => t.netProfitCents)}
          />
          <StatCard
            title="Accounts Receivable"
            icon={<Users aria-hidden="true" className="size-4" />}
            value={figure([customers], () => formatMoney(owedTotal(customers.data!)))}
          />
        </div>
        <Card className="lg:col-span-3">
          <CardHeader>
            <CardTitle>Financial Balance</CardTitle>
          </CardHeader>
          <CardContent className="flex flex-col items-center gap-3">
            <MarginRing percent={figure(totalsReads, () => marginPercent(totals!))} />
            <Button variant="link" size="sm">
              Details
            </Button>
            <ul className="flex flex-col gap-1 self-stretch text-xs text-muted-foreground">
              <Legend swatch="bg-primary" label="Total Profit" />
              <Legend swatch="bg-primary/60" label="Profit Today" />
              <Legend swatch="bg-muted-foreground/30" label="For Week" />
            </ul>
          </CardContent>
        </Card>
        <RecentActivitiesCard />
      </div>
    </div>
  );
}

function Legend({ swatch, label }: { swatch: string; label: string }) {
  return (
    <li className="flex items-center gap-2">
      <span className={cn("size-2.5 rounded-full", swatch)} />
      {label}
    </li>
  );
}

function TotalBalanceCard() {
  const settings = useSettings();
  const trialBalance = useTrialBalance();
  const accounts = useAccounts();
  const configured =
    settings.data && (settings.data.default_cash_account_id != null || settings.data.default_mobile_money_account_id != null);
  // Balances read before a failure are not shown beside its "—".
  const failed = [settings, trialBalance, accounts].some((read) => read.isError);
  const shown =
    settings.data && trialBalance.data && !failed ? cashAccounts(settings.data, trialBalance.data) : [];
  const nameOf = (id: number) => accounts.data?.find((account) => account.id === id)?.name;

  return (
    <Card className="lg:col-span-4">
      <CardHeader>
        <CardTitle>Total Balance</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        <div className="text-3xl font-bold tabular-nums" data-testid="total-balance">
          {settings.data && !configured
            ? "—"
            : figure([settings, trialBalance], () => formatMoney(currentCash(settings.data!, trialBalance.data!)))}
        </div>
        {settings.data && !configured && (
          <p className="text-sm text-muted-foreground">Set default Cash/Mobile Money accounts in Settings to see this.</p>
        )}
        {shown.map((account) => {
          const name = nameOf(account.accountId);
          if (name === undefined || account.balanceCents === null) return null;
          return (
            <div key={account.accountId} className="flex items-center justify-between rounded-md border px-3 py-2 text-sm">
              <span>{name}</span>
              <span className="font-medium tabular-nums">{formatMoney(account.balanceCents)}</span>
            </div>
          );
        })}
      </CardContent>
    </Card>
  );
}

function RecentActivitiesCard() {
  const journal = useQuery({
    queryKey: queryKeys.recentActivities(RECENT_COUNT),
    queryFn: () =>
      invoke("get_journal_entries_page", {
        request: { page: 1, page_size: RECENT_COUNT, filters: null, search: null },
      }),
  });
  const activities = journal.data ? recentActivities(journal.data.items) : null;

  return (
    <Card className="lg:col-span-12">
      <CardHeader>
        <CardTitle>Recent Activities</CardTitle>
      </CardHeader>
      <CardContent>
        {journal.isError ? (
          <LoadFailure error={failureText(journal.error)} onRetry={() => void journal.refetch()} className="py-6" />
        ) : (
          <Table aria-label="Recent Activities">
            <TableHeader>
              <TableRow>
                <TableHead>Activity</TableHead>
                <TableHead>Amount</TableHead>
                <TableHead>Status</TableHead>
                <TableHead>Date</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {!activities ? (
                <TableMessageRow colSpan={4}>Loading…</TableMessageRow>
              ) : activities.length === 0 ? (
                <TableMessageRow colSpan={4}>No activity yet.</TableMessageRow>
              ) : (
                activities.map((entry) => {
                  const { icon: Icon, square } = ACTIVITY_ICONS[entry.source_type];
                  return (
                    <TableRow key={entry.id}>
                      <TableCell>
                        <Link to={`/journal/${entry.id}`} className="flex items-center gap-3 hover:underline">
                          <span className={cn("flex size-8 items-center justify-center rounded-md", square)}>
                            <Icon aria-hidden="true" className="size-4" />
                          </span>
                          {activityLabel(entry)}
                        </Link>
                      </TableCell>
                      <TableCell className="tabular-nums">{formatMoney(entry.amount_cents)}</TableCell>
                      <TableCell>
                        <Badge variant="outline" className="gap-1.5">
                          <span className="size-1.5 rounded-full bg-emerald-500" />
                          Posted
                        </Badge>
                      </TableCell>
                      <TableCell className="text-muted-foreground">{entry.entry_date}</TableCell>
                    </TableRow>
                  );
                })
              )}
            </TableBody>
          </Table>
        )}
      </CardContent>
    </Card>
  );
}
