// Starts the command bridge over a fresh data folder, serving the built
// interface, and stops it again.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

// The build hands its own output in; by hand, npm run build fills ui/dist.
const distFolder = process.env.UI_DIST ?? fileURLToPath(new URL("../../dist", import.meta.url));

export interface RunningBridge {
  url: string;
  dataDir: string;
  invoke(command: string, args?: object): Promise<unknown>;
  readRoleFile(): Promise<Record<string, unknown>>;
  // SIGSTOP freezes the bridge with its ports open, as a hung program would be.
  signal(signal: NodeJS.Signals): void;
  stop(): Promise<void>;
}

export interface BridgeOptions {
  // What the bridge's file dialogs answer, in order: a path, or "cancel".
  // Once used up, every dialog is cancelled.
  pickFiles?: string[];
  // Further command-line options, such as --vendor-url or the updater's.
  args?: string[];
  // Once a primary, it also serves the local network on this loopback port.
  lanPort?: number;
  // A data folder to start over again, as the program's next start would;
  // it is left in place when the bridge stops.
  dataDir?: string;
}

export async function startBridge(options: BridgeOptions = {}): Promise<RunningBridge> {
  const program = process.env.COMMAND_BRIDGE;
  if (!program) throw new Error("COMMAND_BRIDGE must name the command-bridge program");
  if (!existsSync(path.join(distFolder, "index.html"))) {
    throw new Error(`${distFolder} holds no built interface: run npm run build first`);
  }
  const root = options.dataDir ?? (await mkdtemp(path.join(tmpdir(), "gate-e2e-")));
  const dataDir = options.dataDir ?? path.join(root, "data");
  const removeRoot = () => (options.dataDir ? Promise.resolve() : rm(root, { recursive: true, force: true }));
  // Port 0: the bridge takes a free port and names it on its first line.
  // The cheapest bcrypt cost: the flows sign in often and the rules do not depend on it.
  const picks = (options.pickFiles ?? []).flatMap((pick) => ["--pick-file", pick]);
  const lan = options.lanPort === undefined ? [] : ["--lan-port", String(options.lanPort)];
  const child = spawn(
    program,
    ["--data-dir", dataDir, "--port", "0", "--assets", distFolder, "--pin-cost", "4", ...lan, ...picks, ...(options.args ?? [])],
    { stdio: ["ignore", "pipe", "pipe"] },
  );
  let port: number;
  try {
    port = await listeningPort(child);
  } catch (error) {
    child.kill();
    await removeRoot();
    throw error;
  }
  const url = `http://127.0.0.1:${port}`;

  return {
    url,
    dataDir,
    async invoke(command, args = {}) {
      const response = await fetch(`${url}/invoke/${command}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      const body = await response.text();
      if (!response.ok) throw new Error(`${command} answered ${response.status}: ${body}`);
      return body === "" ? undefined : JSON.parse(body);
    },
    async readRoleFile() {
      return JSON.parse(await readFile(path.join(dataDir, "terminal_config.json"), "utf8"));
    },
    signal(signal) {
      child.kill(signal);
    },
    async stop() {
      // A bridge ended by its signal has no exit code, only the signal's name.
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once("exit", resolve));
        // A stopped bridge would hold the termination until it runs again.
        child.kill("SIGCONT");
        child.kill();
        await exited;
      }
      await removeRoot();
    },
  };
}

function listeningPort(child: ChildProcess): Promise<number> {
  return new Promise((resolve, reject) => {
    let stdout = "";
    let stderr = "";
    child.stderr!.on("data", (chunk) => (stderr += chunk));
    child.stdout!.on("data", (chunk) => {
      stdout += chunk;
      const found = /listening on 127\.0\.0\.1:(\d+)/.exec(stdout);
      if (found) resolve(Number(found[1]));
    });
    child.once("error", reject);
    child.once("exit", (code) => reject(new Error(`command-bridge exited with ${code}: ${stderr}`)));
  });
}
