// The cash-flow statement over the default cash and mobile-money accounts
// for a chosen period, and, for a period ending today, the check that it
// ends on the balance the trial balance holds now.
import { useQuery } from "@tanstack/react-query";
import { TrendingDown, TrendingUp, Wallet } from "lucide-react";
import { useState } from "react";

import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DatePicker } from "../../components/ui/date-picker";
import { StatCard } from "../../components/ui/stat-card";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableMessageRow, TableRow } from "../../components/ui/table";
import { invoke, type AppSettings, type CashFlowStatement, type TrialBalanceRow } from "../../lib/commands";
import { firstOfLocalMonth, formatMoney, localDate } from "../../lib/format";
import { useTrialBalance } from "../../lib/ledger";
import { queryKeys } from "../../lib/queryClient";
import { useSettings } from "../../lib/settings";
import { cashFlowActivity, currentCash } from "../../lib/statements";
import { cn } from "../../lib/utils";
import { CheckBanner, FailedReads, ReportPage, SettingsState, StatementState, WarningBanner } from "./parts";

// "+$12.00" for money in, "$-12.00" for money out.
function signedMoney(cents: number): string {
  return cents >= 0 ? "+" + formatMoney(cents) : formatMoney(cents);
}

export function CashFlowScreen() {
  const settings = useSettings();
  const trialBalance = useTrialBalance();
  const [start, setStart] = useState(() => firstOfLocalMonth());
  const [end, setEnd] = useState(() => localDate());
  const cashId = settings.data?.default_cash_account_id ?? null;
  const mobileId = settings.data?.default_mobile_money_account_id ?? null;
  const statement = useQuery({
    queryKey: queryKeys.cashFlow(start, end, cashId, mobileId),
    queryFn: () =>
      invoke("get_cash_flow", {
        input: { start_date: start, end_date: end, cash_account_id: cashId ?? 0, mobile_money_account_id: mobileId ?? 0 },
      }),
    enabled: cashId !== null && mobileId !== null,
  });

  return (
    <ReportPage
      title="Cash Flow"
      description="Where your cash actually came from and went, for the period you choose."
      tools={
        <>
          <DatePicker label="From" value={start} onChange={setStart} />
          <DatePicker label="To" value={end} onChange={setEnd} />
        </>
      }
    >
      <SettingsState settings={settings}>
        {cashId === null || mobileId === null ? (
          <WarningBanner>
            Default Cash and Mobile Money accounts aren't both set — this report can't run until Settings has both
            configured.
          </WarningBanner>
        ) : (
          <StatementState query={statement}>
            {(data) => (
              <>
                {end === localDate() && <FailedReads queries={[trialBalance]} />}
                {end === localDate() && trialBalance.data && settings.data && (
                  <EndingCashCheck statement={data} settings={settings.data} rows={trialBalance.data} />
                )}
                <Figures statement={data} />
              </>
            )}
          </StatementState>
        )}
      </SettingsState>
    </ReportPage>
  );
}

function EndingCashCheck({
  statement,
  settings,
  rows,
}: {
  statement: CashFlowStatement;
  settings: AppSettings;
  rows: TrialBalanceRow[];
}) {
  const matches = currentCash(settings, rows) === statement.ending_cash_cents;
  return (
    <CheckBanner ok={matches}>
      {matches
        ? "Ending cash matches your real current balance — the numbers check out."
        : "Ending cash doesn't match the real current balance — this should never happen. Something is wrong."}
    </CheckBanner>
  );
}

function Figures({ statement }: { statement: CashFlowStatement }) {
  const rising = statement.net_change_cents >= 0;
  const Trend = rising ? TrendingUp : TrendingDown;
  return (
    <>
      <div className="grid gap-4 md:grid-cols-3">
        <StatCard
          title="Beginning Cash"
          icon={<Wallet aria-hidden="true" className="size-4" />}
          value={formatMoney(statement.beginning_cash_cents)}
        />
        <StatCard
          title="Net Change"
          variant={rising ? "primary" : "default"}
          icon={<Trend aria-hidden="true" className="size-4" />}
          value={signedMoney(statement.net_change_cents)}
        />
        <StatCard
          title="Ending Cash"
          icon={<Wallet aria-hidden="true" className="size-4" />}
          value={formatMoney(statement.ending_cash_cents)}
        />
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Cash Movement by Activity</CardTitle>
        </CardHeader>
        <CardContent>
          <Table aria-label="Cash Movement by Activity">
            <TableHeader>
              <TableRow>
                <TableHead>Activity</TableHead>
                <TableHead className="text-right">Net Cash</TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {statement.by_source.length === 0 ? (
                <TableMessageRow colSpan={2}>No cash activity in this period.</TableMessageRow>
              ) : (
                statement.by_source.map((source) => (
                  <TableRow key={source.source_type}>
                    <TableCell>{cashFlowActivity(source.source_type)}</TableCell>
                    <TableCell
                      className={cn("text-right tabular-nums", source.net_cash_cents < 0 && "text-destructive")}
                    >
                      {signedMoney(source.net_cash_cents)}
                    </TableCell>
                  </TableRow>
                ))
              )}
            </TableBody>
          </Table>
        </CardContent>
      </Card>
    </>
  );
}
