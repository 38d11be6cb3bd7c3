// Which cards of a long grid of equal rows are drawn: the rows in view and
// a few either side, so that drawing the grid costs the same for a
// catalogue of 200 or 20,000 products. The space of the rows left out stays
// as padding above and height below, so the scroll bar is the whole list's.

export interface GridLayout {
  columns: number;
  // One row's height plus the gap under it, in pixels.
  rowPitch: number;
  gap: number;
  // The height of the scrolling area.
  viewportHeight: number;
}

export interface GridWindow {
  // The drawn cards are items[start, end).
  start: number;
  end: number;
  // The height of the rows above the first drawn one.
  offsetTop: number;
  // The height of every row together.
  totalHeight: number;
}

// Rows drawn beyond each edge of the view: the keyboard moving from card to
// card, or a short scroll, lands on a card that is already there.
export const OVERSCAN_ROWS = 2;

// Before the grid has been measured (or where nothing is laid out): enough
// cards to fill a large screen.
export const UNMEASURED_CARDS = 48;

export function gridWindow(count: number, layout: GridLayout | null, scrollTop: number, overscan = OVERSCAN_ROWS): GridWindow {
  if (layout === null || layout.rowPitch <= 0 || layout.columns < 1) {
    return { start: 0, end: Math.min(count, UNMEASURED_CARDS), offsetTop: 0, totalHeight: 0 };
  }
  const { columns, rowPitch, gap, viewportHeight } = layout;
  const rows = Math.ceil(count / columns);
  const totalHeight = rows === 0 ? 0 : rows * rowPitch - gap;
  // A scroll position from before the catalogue shrank still shows its end.
  const top = Math.min(Math.max(0, scrollTop), Math.max(0, totalHeight - viewportHeight));
  const firstRow = Math.min(rows, Math.max(0, Math.floor(top / rowPitch) - overscan));
  const endRow = Math.min(rows, Math.ceil((top + Math.max(0, viewportHeight)) / rowPitch) + overscan);
  return {
    start: firstRow * columns,
    end: Math.min(count, Math.max(firstRow, endRow) * columns),
    offsetTop: firstRow * rowPitch,
    totalHeight,
  };
}
