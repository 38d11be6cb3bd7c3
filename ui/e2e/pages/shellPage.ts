// The application shell: the main layout's header, tabs, sidebar and user
// menu, and the register's layout.
import type { Page } from "playwright-core";

export class ShellPage {
  constructor(readonly page: Page) {}

  readonly header = () => this.page.locator("header");
  readonly businessName = () => this.header().getByRole("link").first();
  readonly tabs = () => this.page.getByRole("navigation", { name: "Sections" }).getByRole("link");
  readonly activeTab = () => this.page.getByRole("navigation", { name: "Sections" }).locator('[aria-current="page"]');
  readonly posMode = () => this.page.getByRole("link", { name: "POS Mode", exact: true });
  readonly exitPos = () => this.page.getByRole("link", { name: "Exit POS mode", exact: true });

  readonly sidebar = () => this.page.locator("aside").first();
  readonly sidebarLinks = () => this.page.getByRole("navigation", { name: "Sidebar" }).getByRole("link");
  readonly manageButton = () => this.page.getByRole("button", { name: "Manage", exact: true });
  readonly menuItems = () => this.page.getByRole("menuitem");

  readonly userMenu = () => this.header().getByRole("button").last();
  readonly heading = (name: string) => this.page.getByRole("heading", { name, exact: true });
  readonly refusal = () => this.page.getByRole("alert");
  // A secondary's layer over everything while its primary does not answer.
  readonly connectionLost = () => this.page.getByRole("heading", { name: "Connection lost", exact: true });

  // Follows a link to `path` inside the page, as a typed address would be
  // in a browser; a real reload would sign the user out.
  // `landsOn` is where a redirect takes it.
  async visit(path: string, landsOn = path) {
    await this.page.evaluate((to) => {
      window.history.pushState({}, "", to);
      window.dispatchEvent(new PopStateEvent("popstate"));
    }, path);
    await this.waitForPath(landsOn);
  }

  async waitForPath(path: string) {
    await this.page.waitForURL((url) => url.pathname === path);
  }

  async activeTabLabel(): Promise<string | null> {
    return (await this.activeTab().count()) ? this.activeTab().textContent() : null;
  }

  // The address bar's path, as the router left it.
  path(): string {
    return new URL(this.page.url()).pathname;
  }

  async texts(locator: ReturnType<Page["locator"]>): Promise<string[]> {
    return (await locator.allTextContents()).map((text) => text.trim());
  }

  async tabLabels(): Promise<string[]> {
    return this.texts(this.tabs());
  }

  async sidebarTitles(): Promise<string[]> {
    return this.sidebarLinks().evaluateAll((links) => links.map((link) => link.getAttribute("title") ?? ""));
  }

  // The entries of the "Manage" menu; leaves the menu closed again.
  async manageTitles(): Promise<string[]> {
    await this.manageButton().click();
    await this.menuItems().first().waitFor();
    const titles = await this.texts(this.menuItems());
    await this.page.keyboard.press("Escape");
    await this.menuItems().first().waitFor({ state: "detached" });
    return titles;
  }

  async chooseFromUserMenu(item: "Switch user" | "Log out") {
    await this.userMenu().click();
    await this.page.getByRole("menuitem", { name: item, exact: true }).click();
  }

  // Whether the sidebar scrolls sideways, and the titles of the circles that
  // reach past its inner edges (its border included), once its width has
  // stopped changing.
  async sidebarFit(): Promise<{ overflowsSideways: boolean; clippedCircles: string[] }> {
    return this.sidebar().evaluate((aside) => {
      const box = aside.getBoundingClientRect();
      const style = getComputedStyle(aside);
      const left = box.left + parseFloat(style.borderLeftWidth);
      const right = box.right - parseFloat(style.borderRightWidth);
      const circles = [...aside.querySelectorAll("nav a > span:first-child, nav button > span:first-child")];
      return {
        overflowsSideways: aside.scrollWidth > aside.clientWidth,
        clippedCircles: circles
          .filter((circle) => {
            const edge = circle.getBoundingClientRect();
            return edge.left < left || edge.right > right;
          })
          .map((circle) => circle.parentElement?.getAttribute("title") ?? ""),
      };
    });
  }

  async sidebarState(): Promise<string | null> {
    return this.sidebar().getAttribute("data-state");
  }
}
