// The statement of changes in equity for a chosen period.
import { useQuery } from "@tanstack/react-query";
import { useState } from "react";

import { Card, CardContent, CardHeader, CardTitle } from "../../components/ui/card";
import { DatePicker } from "../../components/ui/date-picker";
import { invoke } from "../../lib/commands";
import { firstOfLocalMonth, formatMoneySignFirst, localDate } from "../../lib/format";
import { queryKeys } from "../../lib/queryClient";
import { ReportPage, StatementLine, StatementLines, StatementState } from "./parts";

export function EquityStatementScreen() {
  const [start, setStart] = useState(() => firstOfLocalMonth());
  const [end, setEnd] = useState(() => localDate());
  const statement = useQuery({
    queryKey: queryKeys.equityStatement(start, end),
    queryFn: () => invoke("get_equity_statement", { input: { start_date: start, end_date: end } }),
  });

  return (
    <ReportPage
      title="Statement of Changes in Equity"
      description="How your equity changed over the period you choose."
      tools={
        <>
          <DatePicker label="From" value={start} onChange={setStart} />
          <DatePicker label="To" value={end} onChange={setEnd} />
        </>
      }
    >
      <StatementState query={statement}>
        {(data) => (
          <Card>
            <CardHeader>
              <CardTitle>Equity Roll-Forward</CardTitle>
            </CardHeader>
            <CardContent>
              <StatementLines label="Equity Roll-Forward">
                <StatementLine label="Beginning Equity" amount={formatMoneySignFirst(data.beginning_equity_cents)} />
                <StatementLine label="Net Income for Period" amount={formatMoneySignFirst(data.net_income_cents)} />
                <StatementLine label="Owner Contributions" amount={formatMoneySignFirst(data.contributions_cents)} />
                <StatementLine label="Owner Draws" amount={formatMoneySignFirst(-data.draws_cents)} />
                <StatementLine kind="total" label="Ending Equity" amount={formatMoneySignFirst(data.ending_equity_cents)} />
              </StatementLines>
            </CardContent>
          </Card>
        )}
      </StatementState>
    </ReportPage>
  );
}
