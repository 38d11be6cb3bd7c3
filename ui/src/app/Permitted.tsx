// A screen reached by its address whose command the signed-in user's role may
// not run shows the program's refusal in its place, as the program would
// answer the screen's first read.
import { Lock } from "lucide-react";
import type { ReactNode } from "react";

import { refusalText, type CommandName } from "../lib/commands";
import { useCurrentUser } from "../session/currentUser";
import { useTerminalRole } from "./terminalRole";

export function Permitted({
  command,
  title,
  children,
}: {
  command: CommandName;
  title: string;
  children: ReactNode;
}) {
  const user = useCurrentUser();
  const terminal = useTerminalRole();
  const refusal = refusalText(command, user?.role, terminal?.role);
  if (refusal === null) return children;
  return (
    <div className="flex flex-col items-center gap-3 py-16 text-center">
      <Lock className="size-8 text-muted-foreground" aria-hidden="true" />
      <h1 className="text-xl font-semibold tracking-tight">{title}</h1>
      <p role="alert" className="max-w-md text-sm text-destructive">
        {refusal}
      </p>
    </div>
  );
}
