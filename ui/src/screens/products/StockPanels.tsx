// The adjust and transfer panels, each ending with the product's movement
// history. What was typed stays when a panel closes, and is there when it
// opens again for another product.
import { useMutation, useQueryClient } from "@tanstack/react-query";
import { useState, type FormEvent, type ReactNode } from "react";

import { Button } from "../../components/ui/button";
import { Input } from "../../components/ui/input";
import { LoadFailure } from "../../components/ui/load-failure";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../components/ui/select";
import { Sheet, SheetContent, SheetDescription, SheetHeader, SheetTitle } from "../../components/ui/sheet";
import { Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../components/ui/table";
import { failureText } from "../../gate/errorText";
import {
  invoke,
  type AdjustStockInput,
  type Product,
  type StockAdjustmentReason,
  type StockTransferDirection,
  type TransferStockInput,
} from "../../lib/commands";
import { useStockMovements } from "../../lib/products";
import { queryKeys } from "../../lib/queryClient";
import { useSettings } from "../../lib/settings";
import { cn } from "../../lib/utils";
import { useCurrentUser } from "../../session/currentUser";
import { AccountSelect, Field, Refusal, Warning } from "./parts";
import {
  ADJUSTMENT_REASONS,
  adjustStockInput,
  DIRECTION_TEXT,
  reasonText,
  TRANSFER_DIRECTIONS,
  transferQuantity,
  type StockDirection,
} from "./productForms";

function useStockWrite<I extends { product_id: number }>(write: (input: I) => Promise<unknown>, onDone: () => void) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: write,
    // The form clears once the stock and the history beside it show the move.
    onSuccess: async (_reply, input) => {
      await Promise.all([
        client.invalidateQueries({ queryKey: queryKeys.products }),
        client.invalidateQueries({ queryKey: queryKeys.stockMovements(input.product_id) }),
      ]);
      onDone();
    },
  });
}

function StockSheet({ product, title, onClose, children }: { product: Product | null; title: string; onClose: () => void; children: ReactNode }) {
  return (
    <Sheet open={product !== null} onOpenChange={(open) => !open && onClose()}>
      <SheetContent>
        {product && (
          <>
            <SheetHeader>
              <SheetTitle>
                {title} — {product.name}
              </SheetTitle>
              <SheetDescription>{"Currently " + product.stock_qty + " in stock."}</SheetDescription>
            </SheetHeader>
            {children}
            <MovementHistory productId={product.id} />
          </>
        )}
      </SheetContent>
    </Sheet>
  );
}

export function AdjustStockPanel({ product, onClose }: { product: Product | null; onClose: () => void }) {
  const settings = useSettings();
  const user = useCurrentUser();
  const [direction, setDirection] = useState<StockDirection | null>(null);
  const [quantity, setQuantity] = useState("");
  const [reason, setReason] = useState<StockAdjustmentReason>("purchase");
  const [accountId, setAccountId] = useState<number | null>(null);
  const [refusal, setRefusal] = useState<string | null>(null);
  const chosen = direction ?? "in";
  const inventoryAccountId = settings.data?.default_inventory_account_id ?? null;
  const adjust = useStockWrite((input: AdjustStockInput) => invoke("adjust_stock", { input }), () => {
    setQuantity("");
    setAccountId(null);
  });

  const chooseDirection = (next: StockDirection) => {
    setDirection(next);
    setRefusal(null);
    if (next === "in") setAccountId(null);
    else if (accountId === null) setAccountId(settings.data?.default_general_expense_account_id ?? null);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!product) return;
    const input = adjustStockInput(quantity, chosen, {
      productId: product.id,
      reason,
      offsetAccountId: accountId,
      inventoryAccountId,
      createdBy: user?.id ?? 0,
    });
    if (!input.ok) {
      setRefusal(input.message);
      return;
    }
    adjust.mutate(input.value);
  };

  return (
    <StockSheet product={product} title="Adjust stock" onClose={onClose}>
      <form onSubmit={submit} className="flex flex-col gap-4">
        <div className="flex gap-2">
          <Select value={direction ?? ""} onValueChange={(value) => chooseDirection(value as StockDirection)}>
            <SelectTrigger aria-label="Direction" className="w-40">
              <SelectValue placeholder="Select direction" />
            </SelectTrigger>
            <SelectContent>
              {(["in", "out"] as const).map((value) => (
                <SelectItem key={value} value={value}>
                  {DIRECTION_TEXT[value]}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          <Input
            aria-label="Quantity"
            placeholder="Quantity"
            inputMode="numeric"
            value={quantity}
            onChange={(event) => {
              setQuantity(event.target.value);
              setRefusal(null);
            }}
          />
        </div>
        <Field id="adjust-reason" label="Reason">
          <Select value={reason} onValueChange={(value) => setReason(value as StockAdjustmentReason)}>
            <SelectTrigger id="adjust-reason">
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {ADJUSTMENT_REASONS.map((choice) => (
                <SelectItem key={choice.value} value={choice.value}>
                  {choice.label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        </Field>
        <Field id="adjust-account" label={chosen === "in" ? "Paid from (asset account)" : "Expense account"}>
          <AccountSelect
            id="adjust-account"
            type={chosen === "in" ? "asset" : "expense"}
            // Stock in debits Inventory: paid from Inventory it would credit it too.
            leaveOut={chosen === "in" ? inventoryAccountId : null}
            value={accountId}
            onChange={setAccountId}
          />
          {product?.cost_cents === 0 && (
            <p className="text-xs text-muted-foreground">
              This product has no cost set — no accounting entry will be posted, only the stock count changes.
            </p>
          )}
        </Field>
        {settings.data && inventoryAccountId === null && (
          <Warning>No default Inventory account set in Settings — this adjustment can't be saved until that's configured.</Warning>
        )}
        <Refusal text={refusal ?? (adjust.error ? failureText(adjust.error) : null)} />
        <div className="flex gap-2">
          <Button type="submit" disabled={adjust.isPending || quantity.trim() === "" || accountId === null || inventoryAccountId === null}>
            {adjust.isPending ? "Saving…" : "Apply adjustment"}
          </Button>
          <Button type="button" variant="outline" onClick={onClose}>
            Close
          </Button>
        </div>
      </form>
    </StockSheet>
  );
}

export function TransferStockPanel({ product, onClose }: { product: Product | null; onClose: () => void }) {
  const user = useCurrentUser();
  const [direction, setDirection] = useState<StockTransferDirection | null>(null);
  const [quantity, setQuantity] = useState("");
  const [refusal, setRefusal] = useState<string | null>(null);
  const transfer = useStockWrite((input: TransferStockInput) => invoke("transfer_stock", { input }), () => setQuantity(""));

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!product) return;
    const qty = transferQuantity(quantity);
    if (!qty.ok) {
      setRefusal(qty.message);
      return;
    }
    transfer.mutate({ product_id: product.id, qty: qty.value, direction: direction ?? "to_warehouse", created_by: user?.id ?? 0 });
  };

  return (
    <StockSheet product={product} title="Transfer stock" onClose={onClose}>
      <div className="flex justify-between text-sm">
        <span>{"Store: " + (product?.stock_qty ?? "")}</span>
        <span>{"Warehouse: " + (product?.warehouse_qty ?? "")}</span>
      </div>
      <form onSubmit={submit} className="flex flex-col gap-4">
        <div className="flex gap-2">
          <Select value={direction ?? ""} onValueChange={(value) => setDirection(value as StockTransferDirection)}>
            <SelectTrigger aria-label="Transfer direction" className="w-48">
              <SelectValue placeholder="Transfer To" />
            </SelectTrigger>
            <SelectContent>
              {TRANSFER_DIRECTIONS.map((choice) => (
                <SelectItem key={choice.value} value={choice.value}>
                  {choice.label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          <Input
            aria-label="Quantity"
            placeholder="Quantity"
            inputMode="numeric"
            value={quantity}
            onChange={(event) => {
              setQuantity(event.target.value);
              setRefusal(null);
            }}
          />
        </div>
        <Refusal text={refusal ?? (transfer.error ? failureText(transfer.error) : null)} />
        <div>
          <Button type="submit" disabled={transfer.isPending || quantity.trim() === ""}>
            {transfer.isPending ? "Transferring…" : "Transfer"}
          </Button>
        </div>
      </form>
    </StockSheet>
  );
}

function MovementHistory({ productId }: { productId: number }) {
  const movements = useStockMovements(productId);
  if (movements.isError) return <LoadFailure error={failureText(movements.error)} onRetry={() => void movements.refetch()} />;
  if (!movements.data || movements.data.length === 0) return null;
  return (
    <div className="flex flex-col gap-2">
      <h3 className="text-sm font-medium">History</h3>
      <Table>
        <TableHeader>
          <TableRow>
            <TableHead>Date</TableHead>
            <TableHead>Reason</TableHead>
            <TableHead className="text-right">Change</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>
          {movements.data.map((movement) => (
            <TableRow key={movement.id}>
              <TableCell className="text-muted-foreground">{movement.created_at}</TableCell>
              <TableCell>{reasonText(movement.reason)}</TableCell>
              <TableCell
                className={cn(
                  "text-right tabular-nums",
                  movement.qty_change > 0 ? "text-emerald-600 dark:text-emerald-400" : "text-destructive",
                )}
              >
                {(movement.qty_change > 0 ? "+" : "") + movement.qty_change}
              </TableCell>
            </TableRow>
          ))}
        </TableBody>
      </Table>
    </div>
  );
}
