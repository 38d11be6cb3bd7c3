// The register's layout: the whole window under a thin header, with no
// sidebar, tabs or user menu.
import { LayoutDashboard, User } from "lucide-react";
import { Link, Outlet } from "react-router";

import { LogoCircle } from "../components/LogoCircle";
import { Button } from "../components/ui/button";
import { primaryLogoAddress, useSettings } from "../lib/settings";
import { TerminalRoleProvider, useTerminalRole } from "./terminalRole";

export function PosLayout() {
  return (
    <TerminalRoleProvider>
      <div className="flex h-screen flex-col bg-main-background">
        <PosHeader />
        <main className="min-h-0 flex-1 overflow-hidden">
          <Outlet />
        </main>
      </div>
    </TerminalRoleProvider>
  );
}

function PosHeader() {
  const settings = useSettings();
  const terminal = useTerminalRole();
  return (
    <header className="flex items-center justify-between border-b bg-background px-4 py-2">
      <Button variant="outline" size="sm" asChild>
        <Link to="/">
          <LayoutDashboard aria-hidden="true" />
          Exit POS mode
        </Link>
      </Button>
      <LogoCircle
        address={primaryLogoAddress(settings.data, terminal)}
        className="size-9"
        fallback={<User className="size-4 text-muted-foreground" aria-hidden="true" />}
      />
    </header>
  );
}
