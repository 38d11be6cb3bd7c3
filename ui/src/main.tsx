// Page start, in order: the error listeners, the context-menu rule, then the
// interface drawn into #root. The router lives inside the start gate.
import { QueryClientProvider } from "@tanstack/react-query";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import { AppRoutes } from "./app/routes";
import { ErrorBoundary } from "./components/ErrorBoundary";
import { StartGate } from "./gate/StartGate";
import { installErrorListeners } from "./diagnostics/report";
import { installContextMenuRule } from "./lib/contextMenu";
import { queryClient } from "./lib/queryClient";
import "./index.css";

installErrorListeners();
installContextMenuRule();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <ErrorBoundary>
        <StartGate>
          <BrowserRouter>
            <AppRoutes />
          </BrowserRouter>
        </StartGate>
      </ErrorBoundary>
    </QueryClientProvider>
  </StrictMode>,
);
