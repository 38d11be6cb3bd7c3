// The terminal role record as the layouts use it. Each layout loads it once
// when it comes on screen (so a secondary's logo comes from its primary) and
// hands it to its header and screens; until the load answers, and when it
// fails, the record the start gate cached stands.
import { createContext, useContext, useEffect, useState, type ReactNode } from "react";

import { currentTerminalRole, loadTerminalRole, type TerminalRole } from "../lib/command";

const TerminalRoleContext = createContext<TerminalRole | null>(null);

export function TerminalRoleProvider({ children }: { children: ReactNode }) {
  const [role, setRole] = useState<TerminalRole | null>(currentTerminalRole);
  useEffect(() => {
    let shown = true;
    loadTerminalRole().then(
      (record) => {
        if (shown) setRole(record);
      },
      () => {},
    );
    return () => {
      shown = false;
    };
  }, []);
  return <TerminalRoleContext.Provider value={role}>{children}</TerminalRoleContext.Provider>;
}

export function useTerminalRole(): TerminalRole | null {
  return useContext(TerminalRoleContext) ?? currentTerminalRole();
}
