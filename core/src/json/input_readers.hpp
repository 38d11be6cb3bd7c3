// The JSON readers of every input record the window sends. Each record's
// schema lists its keys in declared order (the array form's positions) with
// their presence rules; `read_as<Record>` and `read_argument<Record>` then give
// both JSON forms and the exact refusal texts.
#pragma once

#include <tuple>
#include <vector>

#include "domain/device_records.hpp"
#include "domain/diagnostic_records.hpp"
#include "domain/import_records.hpp"
#include "domain/invoice_records.hpp"
#include "domain/journal.hpp"
#include "domain/journal_records.hpp"
#include "domain/party_records.hpp"
#include "domain/product_records.hpp"
#include "domain/purchase_order_records.hpp"
#include "domain/reconciliation_records.hpp"
#include "domain/records.hpp"
#include "domain/sale_records.hpp"
#include "domain/user_records.hpp"
#include "json/reader.hpp"

namespace shop::json {

// The record's name in messages is its type name, so the two cannot drift
// apart ("struct Journalentrydetailinput" included).
#define SHOP_INPUT_SCHEMA(Record) SHOP_RECORD_SCHEMA(Record, #Record)

// Sales and refunds
SHOP_INPUT_SCHEMA(NewSaleInput)
SHOP_INPUT_SCHEMA(SaleLineItemInput)
SHOP_INPUT_SCHEMA(GetSaleDetailInput)
SHOP_INPUT_SCHEMA(NewRefundInput)
SHOP_INPUT_SCHEMA(RefundLineItemInput)
// Staff
SHOP_INPUT_SCHEMA(NewUserInput)
SHOP_INPUT_SCHEMA(FirstUserInput)
SHOP_INPUT_SCHEMA(ReactivateUserInput)
// Accounts, journal and statements
SHOP_INPUT_SCHEMA(NewAccountInput)
SHOP_INPUT_SCHEMA(NewJournalEntryInput)
SHOP_INPUT_SCHEMA(JournalLineInput)
SHOP_INPUT_SCHEMA(Journalentrydetailinput)
SHOP_INPUT_SCHEMA(FundTransferInput)
SHOP_INPUT_SCHEMA(IncomeStatementInput)
SHOP_INPUT_SCHEMA(BalanceSheetInput)
SHOP_INPUT_SCHEMA(CashFlowInput)
SHOP_INPUT_SCHEMA(EquityStatementInput)
// Invoices and credit notes
SHOP_INPUT_SCHEMA(NewInvoiceInput)
SHOP_INPUT_SCHEMA(InvoiceLineItemInput)
SHOP_INPUT_SCHEMA(SendInvoiceInput)
SHOP_INPUT_SCHEMA(VoidInvoiceInput)
SHOP_INPUT_SCHEMA(RecordPaymentInput)
SHOP_INPUT_SCHEMA(NewCreditNoteInput)
SHOP_INPUT_SCHEMA(CreditNoteLineItemInput)
// Products and stock
SHOP_INPUT_SCHEMA(NewProductInput)
SHOP_INPUT_SCHEMA(UpdateProductInput)
SHOP_INPUT_SCHEMA(AdjustStockInput)
SHOP_INPUT_SCHEMA(TransferStockInput)
// Customers and suppliers
SHOP_INPUT_SCHEMA(NewCustomerInput)
SHOP_INPUT_SCHEMA(CustomerUpdate)
SHOP_INPUT_SCHEMA(GetCustomerDetailInput)
SHOP_INPUT_SCHEMA(NewSupplierInput)
// Purchase orders and returns
SHOP_INPUT_SCHEMA(NewPurchaseOrderInput)
SHOP_INPUT_SCHEMA(PurchaseOrderLineItemInput)
SHOP_INPUT_SCHEMA(ReceivePurchaseOrderInput)
SHOP_INPUT_SCHEMA(ReceiveLineLocationInput)
SHOP_INPUT_SCHEMA(NewPurchaseOrderReturnInput)
SHOP_INPUT_SCHEMA(PurchaseOrderReturnLineItemInput)
// Payment notifications and reconciliation
SHOP_INPUT_SCHEMA(NewSmsPaymentNotification)
SHOP_INPUT_SCHEMA(MatchSmsPaymentInput)
SHOP_INPUT_SCHEMA(MarkReconciledInput)
// Paged lists
SHOP_INPUT_SCHEMA(PageRequest)
SHOP_INPUT_SCHEMA(FilterPair)
// Spreadsheet imports
SHOP_INPUT_SCHEMA(ImportProductsBytesInput)
SHOP_INPUT_SCHEMA(ImportCustomersBytesInput)
SHOP_INPUT_SCHEMA(ImportSuppliersBytesInput)
// Settings and reports
SHOP_INPUT_SCHEMA(AppSettings)
SHOP_INPUT_SCHEMA(SaveSecondaryConfigInput)
SHOP_INPUT_SCHEMA(ReportErrorInput)
SHOP_INPUT_SCHEMA(SubmitBugReportInput)

#undef SHOP_INPUT_SCHEMA

// Every record above, for code that must treat them all alike (the command
// table's checks, the reader fuzz target).
using InputRecords = std::tuple<
    NewSaleInput, SaleLineItemInput, GetSaleDetailInput, NewRefundInput, RefundLineItemInput, NewUserInput,
    FirstUserInput, ReactivateUserInput, NewAccountInput, NewJournalEntryInput, JournalLineInput,
    Journalentrydetailinput, FundTransferInput, IncomeStatementInput, BalanceSheetInput, CashFlowInput,
    EquityStatementInput, NewInvoiceInput, InvoiceLineItemInput, SendInvoiceInput, VoidInvoiceInput,
    RecordPaymentInput, NewCreditNoteInput, CreditNoteLineItemInput, NewProductInput, UpdateProductInput,
    AdjustStockInput, TransferStockInput, NewCustomerInput, CustomerUpdate, GetCustomerDetailInput,
    NewSupplierInput, NewPurchaseOrderInput, PurchaseOrderLineItemInput, ReceivePurchaseOrderInput,
    ReceiveLineLocationInput, NewPurchaseOrderReturnInput, PurchaseOrderReturnLineItemInput,
    NewSmsPaymentNotification, MatchSmsPaymentInput, MarkReconciledInput, PageRequest, FilterPair,
    ImportProductsBytesInput, ImportCustomersBytesInput, ImportSuppliersBytesInput, AppSettings,
    SaveSecondaryConfigInput, ReportErrorInput, SubmitBugReportInput>;

}  // namespace shop::json
