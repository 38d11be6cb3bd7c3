// Catches a screen that fails to render, reports it to the program and
// offers to start the interface again from the start gate's first step.
import { Component, Fragment, type ErrorInfo, type ReactNode } from "react";

import { RENDER_FAILURE_TYPE, reportRenderFailure } from "../diagnostics/report";
import { Button } from "./ui/button";

interface State {
  failed: boolean;
  // A new key gives the content a fresh start after "Try again".
  attempt: number;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false, attempt: 0 };

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    const message = error instanceof Error ? error.message : String(error);
    reportRenderFailure(RENDER_FAILURE_TYPE, message, info.componentStack ?? null);
  }

  render() {
    if (!this.state.failed) return <Fragment key={this.state.attempt}>{this.props.children}</Fragment>;
    return (
      <div role="alert" className="flex min-h-screen flex-col items-center justify-center gap-3 bg-background p-6 text-center">
        <h1 className="text-2xl font-bold text-destructive">Something went wrong</h1>
        <p className="text-sm text-muted-foreground">
          This has been reported. Restarting the app usually resolves it.
        </p>
        <Button onClick={() => this.setState((state) => ({ failed: false, attempt: state.attempt + 1 }))}>
          Try again
        </Button>
      </div>
    );
  }
}
