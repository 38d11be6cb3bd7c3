// The start gate as a test sees it: its screens' texts, fields and buttons.
import type { Page } from "playwright-core";

export interface PairingForm {
  address: string;
  port: string;
  deviceName: string;
  code: string;
}

export class StartGatePage {
  constructor(readonly page: Page) {}

  readonly setupHeading = () => this.page.getByRole("heading", { name: "Set up this device" });
  readonly mainTerminal = () => this.page.getByRole("button", { name: /^Main Terminal/ });
  readonly connectChoice = () => this.page.getByRole("button", { name: /^Connect to a Terminal/ });
  readonly heading = (name: string) => this.page.getByRole("heading", { name, exact: true });
  readonly text = (text: string) => this.page.getByText(text, { exact: true });
  readonly button = (name: string) => this.page.getByRole("button", { name, exact: true });

  readonly address = () => this.page.getByLabel("Terminal address");
  readonly port = () => this.page.locator("#primary-port");
  readonly deviceName = () => this.page.getByLabel("This device's name");
  readonly code = () => this.page.getByLabel("Pairing code");

  readonly alert = () => this.page.getByRole("alert");
  readonly dialog = () => this.page.getByRole("dialog");

  readonly connectionAddress = () => this.page.getByLabel("Primary address");
  readonly connectionPort = () => this.page.locator("#conn-port");

  async open(url: string) {
    await this.page.goto(url);
  }

  async fillPairing(form: PairingForm) {
    await this.address().fill(form.address);
    await this.port().fill(form.port);
    await this.deviceName().fill(form.deviceName);
    await this.code().fill(form.code);
  }

  async pairingValues(): Promise<PairingForm> {
    return {
      address: await this.address().inputValue(),
      port: await this.port().inputValue(),
      deviceName: await this.deviceName().inputValue(),
      code: await this.code().inputValue(),
    };
  }
}
