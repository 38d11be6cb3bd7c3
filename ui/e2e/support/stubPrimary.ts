// A stand-in primary terminal on 127.0.0.1: it answers the pairing request
// and the few commands a secondary's start gate sends, as the test sets them,
// with the CORS answers a page of another origin needs.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

export interface StubAnswer {
  status: number;
  body: string;
}

export interface ReceivedRequest {
  path: string;
  authorization: string | undefined;
  body: string;
}

export interface StubPrimary {
  port: number;
  received: ReceivedRequest[];
  // Answers by path ("/pair", "/invoke/ping", ...); unknown paths get 404.
  answers: Map<string, StubAnswer>;
  // While false every connection is dropped unanswered, as by a primary
  // that has gone away.
  reachable: boolean;
  // Keeps the answers to `path` back until the returned function is called.
  hold(path: string): () => void;
  close(): Promise<void>;
}

const corsHeaders = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "POST",
  "Access-Control-Allow-Headers": "authorization, content-type",
};

export function json(value: unknown, status = 200): StubAnswer {
  return { status, body: JSON.stringify(value) };
}

// The commands a secondary's gate sends once it has a role: the primary
// answers, no first user yet, the same version as this build.
export function primaryAnswers(version: string): Map<string, StubAnswer> {
  return new Map([
    ["/invoke/ping", json(true)],
    ["/invoke/needs_first_user_setup", json(true)],
    ["/invoke/get_app_version", json(version)],
  ]);
}

export async function startStubPrimary(answers = new Map<string, StubAnswer>()): Promise<StubPrimary> {
  const held = new Map<string, Array<() => void>>();
  const stub: StubPrimary = {
    port: 0,
    received: [],
    answers,
    reachable: true,
    hold(path) {
      held.set(path, []);
      return () => {
        const waiting = held.get(path) ?? [];
        held.delete(path);
        for (const answer of waiting) answer();
      };
    },
    close: () =>
      new Promise((resolve, reject) => {
        server.close((error) => (error ? reject(error) : resolve()));
        server.closeAllConnections();
      }),
  };

  const server = createServer((request: IncomingMessage, response: ServerResponse) => {
    if (!stub.reachable) {
      request.socket.destroy();
      return;
    }
    if (request.method === "OPTIONS") {
      response.writeHead(204, corsHeaders).end();
      return;
    }
    let body = "";
    request.setEncoding("utf8");
    request.on("data", (chunk: string) => (body += chunk));
    request.on("end", () => {
      const path = request.url ?? "";
      stub.received.push({ path, authorization: request.headers.authorization, body });
      const answer = () => {
        const { status, body: reply } = stub.answers.get(path) ?? {
          status: 404,
          body: `unknown command: ${path.replace("/invoke/", "")}`,
        };
        response.writeHead(status, { ...corsHeaders, "Content-Type": "text/plain" }).end(reply);
      };
      const waiting = held.get(path);
      if (waiting) waiting.push(answer);
      else answer();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  stub.port = (server.address() as AddressInfo).port;
  return stub;
}

// A port on which nothing listens: taken from the system, then let go.
export async function closedPort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  await new Promise((resolve) => server.close(resolve));
  return port;
}
