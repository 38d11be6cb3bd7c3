// The reports hub: eight cards, each a link to its report with a headline
// figure worked out from the lists the program sends. A figure whose data
// could not be read shows "—" under the failure, never a zero.
import { useQuery, type UseQueryResult } from "@tanstack/react-query";
import {
  Boxes,
  Landmark,
  PieChart,
  Scale,
  TrendingUp,
  Truck,
  Users,
  Wallet,
  type LucideIcon,
} from "lucide-react";
import { Link } from "react-router";

import { useCustomers } from "../../lib/customers";
import { formatMoney, localDate } from "../../lib/format";
import { useAccounts, useTrialBalance } from "../../lib/ledger";
import { useProducts } from "../../lib/products";
import { useSettings } from "../../lib/settings";
import {
  currentCash,
  inventoryValuation,
  owedTotal,
  profitAndLoss,
  trialBalanceBalanced,
} from "../../lib/statements";
import { useSuppliers } from "../../lib/suppliers";
import { balanceSheetQuery } from "./BalanceSheetScreen";
import { FailedReads, figure } from "./parts";

interface ReportCard {
  title: string;
  to: string;
  icon: LucideIcon;
  reads: readonly UseQueryResult<unknown>[];
  headline: () => string;
  subtitle: string;
}

export function ReportsHubScreen() {
  const accounts = useAccounts();
  const trialBalance = useTrialBalance();
  const products = useProducts();
  const customers = useCustomers();
  const suppliers = useSuppliers();
  const settings = useSettings();
  const balanceSheet = useQuery(balanceSheetQuery(localDate()));

  const cards: ReportCard[] = [
    {
      title: "Trial Balance",
      to: "/trial-balance",
      icon: Scale,
      reads: [trialBalance],
      headline: () => (trialBalanceBalanced(trialBalance.data!) ? "Balanced" : "Out of balance"),
      subtitle: "Every account, debits vs credits",
    },
    {
      title: "Income Statement",
      to: "/report/income-statement",
      icon: TrendingUp,
      reads: [accounts, trialBalance],
      headline: () => formatMoney(profitAndLoss(accounts.data!, trialBalance.data!).netProfitCents),
      subtitle: "All-time net profit",
    },
    {
      title: "Balance Sheet",
      to: "/report/balance-sheet",
      icon: Landmark,
      reads: [balanceSheet],
      headline: () => formatMoney(balanceSheet.data!.total_assets_cents),
      subtitle: "Total assets, as of today",
    },
    {
      title: "Cash Flow",
      to: "/report/cash-flow",
      icon: Wallet,
      reads: [settings, trialBalance],
      headline: () => formatMoney(currentCash(settings.data!, trialBalance.data!)),
      subtitle: "Current cash on hand",
    },
    {
      title: "Inventory Valuation",
      to: "/report/inventory-valuation",
      icon: Boxes,
      reads: [products],
      headline: () => formatMoney(inventoryValuation(products.data!).totalCents),
      subtitle: "Total value of stock on hand",
    },
    {
      title: "Customer Statements",
      to: "/report/customer-aging",
      icon: Users,
      reads: [customers],
      headline: () => formatMoney(owedTotal(customers.data!)),
      subtitle: "Total outstanding across all customers",
    },
    {
      title: "Supplier Statements",
      to: "/report/supplier-statements",
      icon: Truck,
      reads: [suppliers],
      headline: () => formatMoney(owedTotal(suppliers.data!)),
      subtitle: "Total owed across all suppliers",
    },
    {
      title: "Equity Statement",
      to: "/report/equity-statement",
      icon: PieChart,
      reads: [balanceSheet],
      headline: () => formatMoney(balanceSheet.data!.total_equity_cents + balanceSheet.data!.current_earnings_cents),
      subtitle: "Total equity, as of today",
    },
  ];

  return (
    <div className="flex flex-col gap-6">
      <h1 className="text-3xl font-bold tracking-tight">Reports</h1>
      <FailedReads queries={[accounts, trialBalance, products, customers, suppliers, settings, balanceSheet]} />
      <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3">
        {cards.map((card) => (
          <Link
            key={card.title}
            to={card.to}
            aria-label={card.title}
            className="flex flex-col gap-2 rounded-xl border bg-card p-6 text-card-foreground shadow-sm transition-colors hover:border-primary"
          >
            <div className="flex items-start justify-between gap-2">
              <span className="text-sm font-medium text-muted-foreground">{card.title}</span>
              <card.icon aria-hidden="true" className="size-4 text-muted-foreground" />
            </div>
            <span data-testid="headline" className="text-2xl font-bold tabular-nums">
              {figure(card.reads, card.headline)}
            </span>
            <span className="text-xs text-muted-foreground">{card.subtitle}</span>
          </Link>
        ))}
      </div>
    </div>
  );
}
