// The circled left arrow at the top of a detail page: a link to the list it
// came from, or a step back in the window's history.
import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";

const LOOK = "flex w-fit items-center gap-2 text-sm text-muted-foreground hover:text-foreground";

function Arrow() {
  return (
    <span className="flex size-8 items-center justify-center rounded-full border">
      <ArrowLeft aria-hidden="true" className="size-4" />
    </span>
  );
}

export function BackLink({ to, children }: { to: string; children: ReactNode }) {
  return (
    <Link to={to} className={LOOK}>
      <Arrow />
      {children}
    </Link>
  );
}

export function BackButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" onClick={onClick} className={LOOK}>
      <Arrow />
      {children}
    </button>
  );
}
