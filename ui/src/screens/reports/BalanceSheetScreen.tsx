// The balance sheet as of a chosen day, the check that it balances, and its
// export.
import { useQuery } from "@tanstack/react-query";
import { Download } from "lucide-react";
import { useState } from "react";

import { Button } from "../../components/ui/button";
import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DatePicker } from "../../components/ui/date-picker";
import { invoke, type BalanceSheet } from "../../lib/commands";
import { formatMoney, localDate } from "../../lib/format";
import { queryKeys } from "../../lib/queryClient";
import { exportSpreadsheet } from "../../lib/spreadsheet";
import { CheckBanner, ReportPage, StatementLine, StatementLines, StatementState } from "./parts";

// Shared with the hub, which reads today's.
export function balanceSheetQuery(asOf: string) {
  return {
    queryKey: queryKeys.balanceSheet(asOf),
    queryFn: () => invoke("get_balance_sheet", { input: { as_of_date: asOf } }),
  };
}

export function BalanceSheetScreen() {
  const [asOf, setAsOf] = useState(() => localDate());
  const statement = useQuery(balanceSheetQuery(asOf));

  return (
    <ReportPage
      title="Balance Sheet"
      description="What you own, what you owe, and what's left — as of the date you choose."
      tools={
        <>
          <Button
            variant="outline"
            onClick={() => void exportSpreadsheet("export_balance_sheet", "balance sheet.xlsx", { as_of_date: asOf })}
          >
            <Download aria-hidden="true" />
            Export to Excel
          </Button>
          <DatePicker label="As of" value={asOf} onChange={setAsOf} />
        </>
      }
    >
      <StatementState query={statement}>{(data) => <Figures sheet={data} />}</StatementState>
    </ReportPage>
  );
}

function Figures({ sheet }: { sheet: BalanceSheet }) {
  const balanced = sheet.total_assets_cents === sheet.total_liabilities_and_equity_cents;
  return (
    <>
      <CheckBanner ok={balanced}>
        {balanced
          ? "Balanced — Assets equal Liabilities + Equity."
          : "Out of balance — this should never happen. Something is wrong."}
      </CheckBanner>
      <div className="grid gap-4 lg:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>Assets</CardTitle>
          </CardHeader>
          <CardContent>
            <StatementLines label="Assets">
              {sheet.assets.map((account) => (
                <StatementLine key={account.account_id} label={account.account_name} amount={formatMoney(account.balance_cents)} />
              ))}
              <StatementLine kind="total" label="Total Assets" amount={formatMoney(sheet.total_assets_cents)} />
            </StatementLines>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Liabilities &amp; Equity</CardTitle>
          </CardHeader>
          <CardContent>
            <StatementLines label="Liabilities & Equity">
              {sheet.liabilities.map((account) => (
                <StatementLine key={account.account_id} label={account.account_name} amount={formatMoney(account.balance_cents)} />
              ))}
              <StatementLine kind="total" label="Total Liabilities" amount={formatMoney(sheet.total_liabilities_cents)} />
              {sheet.equity_accounts.map((account) => (
                <StatementLine
                  key={account.account_id}
                  kind="indented"
                  label={account.account_name}
                  amount={formatMoney(account.balance_cents)}
                />
              ))}
              <StatementLine kind="indented" label="Current Earnings" amount={formatMoney(sheet.current_earnings_cents)} />
              <StatementLine
                kind="total"
                label="Total Liabilities & Equity"
                amount={formatMoney(sheet.total_liabilities_and_equity_cents)}
              />
            </StatementLines>
          </CardContent>
        </Card>
      </div>
    </>
  );
}
