// SKProductsRequestKWZ, SKPaymentTransactionKWZ and SKPaymentQueueKWZ: a request
// for products, one purchase as StoreKit tracks it, and the queue that payments go
// to. Their events are declarations only: nothing here ever looks one up or runs
// it. Member arrays are in the order the host receives them.
//
// Function fields are cast where they are written, so that every record is static
// data, complete before any code runs (DoNothing has the field's own type). Class
// records name their fields; a field not written is zero (null, 0, no flags).
#include "class_record_values.h"
#include "definitions.h"
#include "inert_members.h"

namespace {

// ---- SKProductsRequestKWZ ----

PropertyDefinition gProductsRequestProperties[] = {HandleProperty()};

MethodDefinition gProductsRequestMethods[] = {
    {&DoNothing, nullptr, "Constructor(productIdentifiers() as string)", kMemberFlags},
    {&DoNothing, nullptr, "cancel", kMemberFlags},
    {&DoNothing, nullptr, "start", kMemberFlags},
};

EventDefinition gProductsRequestEvents[] = {
    {"didReceiveResponse(products() as SKProductKWZ, invalidProductIdentifiers() as string)", 0},
    {"didFinish", 0},
    {"didFailWithError(error as NSErrorKWZ)", 0},
};

// ---- SKPaymentTransactionKWZ ----

PropertyDefinition gPaymentTransactionProperties[] = {HandleProperty()};

MethodDefinition gPaymentTransactionMethods[] = {
    {&DoNothing, nullptr, "Constructor", kPlainConstructorFlags},
    {reinterpret_cast<PluginFunction>(&ReturnZero), nullptr, "transactionIdentifier as string", kMemberFlags},
    {reinterpret_cast<PluginFunction>(&ReturnMinusOne), nullptr, "transactionState as integer", kMemberFlags},
    {reinterpret_cast<PluginFunction>(&ReturnZero), nullptr, "payment as SKPaymentKWZ", kMemberFlags},
    {reinterpret_cast<PluginFunction>(&ReturnZero), nullptr, "transactionDate as date", kMemberFlags},
    {reinterpret_cast<PluginFunction>(&ReturnZero), nullptr, "originalTransaction as SKPaymentTransactionKWZ",
     kMemberFlags},
    {reinterpret_cast<PluginFunction>(&ReturnZero), nullptr, "error as NSErrorKWZ", kMemberFlags},
};

ConstantDefinition gPaymentTransactionConstants[] = {
    {"StatePurchasing = 0", {0, 0}},
    {"StatePurchased = 1", {0, 0}},
    {"StateFailed = 2", {0, 0}},
    {"StateRestored = 3", {0, 0}},
};

// ---- SKPaymentQueueKWZ ----

PropertyDefinition gPaymentQueueProperties[] = {HandleProperty()};

MethodDefinition gPaymentQueueMethods[] = {
    {&DoNothing, nullptr, "Constructor", kMemberFlags},
    {&DoNothing, nullptr, "addPayment(payment as SKPaymentKWZ)", kMemberFlags},
    {&DoNothing, nullptr, "finishTransaction(transaction as SKPaymentTransactionKWZ)", kMemberFlags},
    {&DoNothing, nullptr, "restoreCompletedTransactions", kMemberFlags},
    {reinterpret_cast<PluginFunction>(&NewEmptyObjectArray), nullptr, "transactions as SKPaymentTransactionKWZ()",
     kMemberFlags},
};

// canMakePayments answers false as ReturnZero's 32-bit zero, which the host reads
// as false for a boolean result: these three classes bind their members to the
// null, minus-one and do-nothing functions alone (and NewEmptyObjectArray),
// while the module's available keeps the boolean ReturnFalse. Both are false.
MethodDefinition gPaymentQueueClassMethods[] = {
    {reinterpret_cast<PluginFunction>(&ReturnZero), nullptr, "canMakePayments as boolean", kMemberFlags},
};

EventDefinition gPaymentQueueEvents[] = {
    {"updatedTransactions(transactions() as SKPaymentTransactionKWZ)", 0},
    {"removedTransactions(transactions() as SKPaymentTransactionKWZ)", 0},
    {"restoreCompletedTransactionsFailedWithError(Error as NSErrorKWZ)", 0},
    {"paymentQueueRestoreCompletedTransactionsFinished", 0},
};

}  // namespace

ClassDefinition gProductsRequestDefinition = {
    .version = kRecordVersion,
    .name = "SKProductsRequestKWZ",
    .instanceDataSize = kHandleInstanceDataSize,
    .constructorFunction = &DoNothing,
    .destructorFunction = &DoNothing,
    .properties = gProductsRequestProperties,
    .propertyCount = CountOf(gProductsRequestProperties),
    .methods = gProductsRequestMethods,
    .methodCount = CountOf(gProductsRequestMethods),
    .events = gProductsRequestEvents,
    .eventCount = CountOf(gProductsRequestEvents),
    .flags = kClassFlags,
};

ClassDefinition gPaymentTransactionDefinition = {
    .version = kRecordVersion,
    .name = "SKPaymentTransactionKWZ",
    .instanceDataSize = kHandleInstanceDataSize,
    .constructorFunction = &DoNothing,
    .destructorFunction = &DoNothing,
    .properties = gPaymentTransactionProperties,
    .propertyCount = CountOf(gPaymentTransactionProperties),
    .methods = gPaymentTransactionMethods,
    .methodCount = CountOf(gPaymentTransactionMethods),
    .constants = gPaymentTransactionConstants,
    .constantCount = CountOf(gPaymentTransactionConstants),
    .flags = kClassFlags,
};

ClassDefinition gPaymentQueueDefinition = {
    .version = kRecordVersion,
    .name = "SKPaymentQueueKWZ",
    .instanceDataSize = kHandleInstanceDataSize,
    .constructorFunction = &DoNothing,
    .destructorFunction = &DoNothing,
    .properties = gPaymentQueueProperties,
    .propertyCount = CountOf(gPaymentQueueProperties),
    .methods = gPaymentQueueMethods,
    .methodCount = CountOf(gPaymentQueueMethods),
    .events = gPaymentQueueEvents,
    .eventCount = CountOf(gPaymentQueueEvents),
    .flags = kClassFlags,
    .classMethods = gPaymentQueueClassMethods,
    .classMethodCount = CountOf(gPaymentQueueClassMethods),
};
