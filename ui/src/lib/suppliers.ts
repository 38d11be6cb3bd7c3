// The supplier list other screens share, under ["suppliers"]: the purchase
// orders and the supplier statements read it too.
import { useQuery } from "@tanstack/react-query";

import { invoke } from "./commands";
import { queryKeys } from "./queryClient";

export function useSuppliers() {
  return useQuery({ queryKey: queryKeys.suppliers, queryFn: () => invoke("list_suppliers") });
}
