// A loopback HTTPS update feed for the browser tests: a self-signed
// certificate and a minisign key made with Debian's tools, and the feed
// documents served from memory. The bridge is pointed at it with its
// --update-* options.
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { createServer, type Server } from "node:https";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";

export interface UpdateFeed {
  // The bridge options that check this feed.
  bridgeArgs(feed: string): string[];
  stop(): Promise<void>;
}

// `documents` maps a feed's file name to its JSON.
export async function startUpdateFeed(documents: Record<string, unknown>): Promise<UpdateFeed> {
  const folder = await mkdtemp(path.join(tmpdir(), "update-feed-"));
  const certificate = path.join(folder, "certificate.pem");
  const key = path.join(folder, "key.pem");
  execFileSync("openssl", [
    "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate,
  ], { stdio: "ignore" });
  const publicKeyFile = path.join(folder, "release.pub");
  execFileSync("minisign", ["-G", "-W", "-f", "-p", publicKeyFile, "-s", path.join(folder, "release.key")], {
    stdio: "ignore",
  });
  const publicKey = (await readFile(publicKeyFile)).toString("base64");

  const server: Server = createServer({ key: await readFile(key), cert: await readFile(certificate) }, (request, response) => {
    const name = (request.url ?? "/").slice(1);
    if (!(name in documents)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(documents[name]));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;

  return {
    bridgeArgs: (feed) => [
      "--update-feed", `https://127.0.0.1:${port}/${feed}`, "--update-key", publicKey, "--update-ca", certificate,
    ],
    async stop() {
      await new Promise((resolve) => server.close(resolve));
      await rm(folder, { recursive: true, force: true });
    },
  };
}

// A feed document offering `version` for `platform`.
export function feedDocument(version: string, platform = "linux-x86_64"): unknown {
  return {
    version,
    notes: "Faster receipts",
    pub_date: "2026-12-01T10:00:00Z",
    platforms: {
      [platform]: { url: "https://127.0.0.1:1/velmor", signature: Buffer.from("untrusted comment: x\n").toString("base64") },
    },
  };
}
