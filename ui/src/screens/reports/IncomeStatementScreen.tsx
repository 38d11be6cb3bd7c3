// The income statement for a chosen period, as the program computes it, with
// the cost-of-sales and discount accounts from the settings, and its export.
import { useQuery } from "@tanstack/react-query";
import { DollarSign, Download, TrendingDown, TrendingUp } from "lucide-react";
import { useState } from "react";

import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DatePicker } from "../../components/ui/date-picker";
import { StatCard } from "../../components/ui/stat-card";
import { invoke, type IncomeStatement } from "../../lib/commands";
import { firstOfLocalMonth, formatMoney, localDate } from "../../lib/format";
import { queryKeys } from "../../lib/queryClient";
import { useSettings } from "../../lib/settings";
import { exportSpreadsheet } from "../../lib/spreadsheet";
import { cn } from "../../lib/utils";
import { ReportPage, SettingsState, StatementLine, StatementLines, StatementState, WarningBanner } from "./parts";

export function IncomeStatementScreen() {
  const settings = useSettings();
  const [start, setStart] = useState(() => firstOfLocalMonth());
  const [end, setEnd] = useState(() => localDate());
  const cogsId = settings.data?.default_cogs_account_id ?? null;
  const discountId = settings.data?.default_discount_account_id ?? null;
  const statement = useQuery({
    queryKey: queryKeys.incomeStatement(start, end, cogsId, discountId),
    queryFn: () =>
      invoke("get_income_statement", {
        input: { start_date: start, end_date: end, cogs_account_id: cogsId ?? 0, discount_account_id: discountId },
      }),
    enabled: cogsId !== null,
  });

  const exportWorkbook = () => {
    if (cogsId === null || discountId === null) return;
    void exportSpreadsheet("export_income_statement", "income-statement.xlsx", {
      start_date: start,
      end_date: end,
      cogs_account_id: cogsId,
      discount_account_id: discountId,
    });
  };

  return (
    <ReportPage
      title="Income Statement"
      description="Revenue, cost, and profit for the period you choose."
      tools={
        <>
          <Button variant="outline" disabled={cogsId === null || discountId === null} onClick={exportWorkbook}>
            <Download aria-hidden="true" />
            Export to Excel
          </Button>
          <DatePicker label="From" value={start} onChange={setStart} />
          <DatePicker label="To" value={end} onChange={setEnd} />
        </>
      }
    >
      <SettingsState settings={settings}>
        {cogsId === null && (
          <WarningBanner>
            No Cost of Goods Sold account configured — this report can't run until that's set in Settings.
          </WarningBanner>
        )}
        {discountId === null && (
          <WarningBanner>
            No Discounts account configured — discounts aren't separated and Export to Excel can't run until that's set
            in Settings.
          </WarningBanner>
        )}
        {cogsId !== null && <StatementState query={statement}>{(data) => <Figures statement={data} />}</StatementState>}
      </SettingsState>
    </ReportPage>
  );
}

function Figures({ statement }: { statement: IncomeStatement }) {
  const loss = statement.net_income_cents < 0;
  const discounted = statement.discount_cents > 0;
  const resultLabel = loss ? "Net Loss" : "Net Income";
  const result = Math.abs(statement.net_income_cents);
  return (
    <>
      <div className="grid gap-4 md:grid-cols-3">
        <StatCard
          title="Revenue"
          variant="primary"
          icon={<TrendingUp aria-hidden="true" className="size-4" />}
          value={<Amount cents={statement.revenue_cents} />}
        />
        <StatCard
          title="Gross Profit"
          icon={<DollarSign aria-hidden="true" className="size-4" />}
          value={<Amount cents={statement.gross_profit_cents} />}
        />
        <StatCard
          title={resultLabel}
          icon={loss ? <TrendingDown aria-hidden="true" className="size-4" /> : <TrendingUp aria-hidden="true" className="size-4" />}
          value={formatMoney(result)}
        />
      </div>
      <Card>
        <CardHeader>
          <CardTitle>Full Breakdown</CardTitle>
        </CardHeader>
        <CardContent>
          <StatementLines label="Full Breakdown">
            <StatementLine label="Revenue" amount={<Amount cents={statement.revenue_cents} />} />
            {statement.revenue_accounts.map((account) => (
              <StatementLine
                key={account.account_id}
                kind="sub-account"
                label={account.account_name}
                amount={<Amount cents={account.amount_cents} />}
              />
            ))}
            {discounted && (
              <StatementLine kind="indented" label="Discounts" amount={<Amount cents={-statement.discount_cents} />} />
            )}
            <StatementLine
              kind={discounted ? "total" : "plain"}
              label="Net Revenue"
              amount={<Amount cents={statement.net_revenue_cents} />}
            />
            <StatementLine kind="indented" label="Cost of Goods Sold" amount={<Amount cents={-statement.cogs_cents} />} />
            <StatementLine kind="total" label="Gross Profit" amount={<Amount cents={statement.gross_profit_cents} />} />
            <StatementLine
              kind="indented"
              label="Operating Expenses"
              amount={<Amount cents={-statement.operating_expenses_cents} />}
            />
            {statement.expense_accounts.map((account) => (
              <StatementLine
                key={account.account_id}
                kind="sub-account"
                label={account.account_name}
                amount={<Amount cents={-account.amount_cents} />}
              />
            ))}
            <StatementLine
              kind="total"
              label={resultLabel}
              amount={formatMoney(result)}
              className={cn(loss && "text-destructive")}
            />
          </StatementLines>
        </CardContent>
      </Card>
    </>
  );
}

// A negative amount reads $-12.34 in the destructive colour.
function Amount({ cents }: { cents: number }) {
  return <span className={cn(cents < 0 && "text-destructive")}>{formatMoney(cents)}</span>;
}
