// Stops a render failure from blanking the window: shows its text instead.
import { Component, type ErrorInfo, type ReactNode } from "react";

interface State {
  error: unknown;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("Render failed:", error, info.componentStack);
  }

  render() {
    if (this.state.error === null) return this.props.children;
    const { error } = this.state;
    return (
      <div role="alert" className="p-6">
        <h1 className="text-lg font-semibold">Something went wrong</h1>
        <p className="mt-2 text-sm break-words text-destructive">
          {error instanceof Error ? error.message : String(error)}
        </p>
      </div>
    );
  }
}
