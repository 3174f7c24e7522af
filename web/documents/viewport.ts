export interface ViewportState {
  zoom: number;
  panX: number;
  panY: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export type ViewportListener = (state: ViewportState) => void;

/** Zoom and pan of a page view, with change listeners. */
export class Viewport {
  static readonly MIN_ZOOM = 0.05;
  static readonly MAX_ZOOM = 20;

  private state: ViewportState = { zoom: 1, panX: 0, panY: 0 };
  private handlers: ViewportListener[] = [];

  getState(): ViewportState {
    return { ...this.state };
  }

  clampZoom(zoom: number): number {
    return Math.min(Viewport.MAX_ZOOM, Math.max(Viewport.MIN_ZOOM, zoom));
  }

  setZoom(zoom: number, anchor?: Point): void {
    const next = this.clampZoom(zoom);
    if (anchor) {
      const ratio = next / this.state.zoom;
      this.state.panX = anchor.x - (anchor.x - this.state.panX) * ratio;
      this.state.panY = anchor.y - (anchor.y - this.state.panY) * ratio;
    }
    this.state.zoom = next;
    this.notify();
  }

  pan(dx: number, dy: number): void {
    this.state.panX += dx;
    this.state.panY += dy;
    this.notify();
  }

  fitToContainer(page: Size, container: Size): void {
    const zoom = this.clampZoom(container.width / page.width);
    this.state = { zoom, panX: 0, panY: (container.height - page.height * zoom) / 2 };
    this.notify();
  }

  getTransform(): [number, number, number, number, number, number] {
    const { zoom, panX, panY } = this.state;
    return [zoom, 0, 0, zoom, panX, panY];
  }

  onChange(listener: ViewportListener): () => void {
    this.handlers.push(listener);
    return () => {
      this.handlers = this.handlers.filter((handler) => handler !== listener);
    };
  }

  private notify(): void {
    for (const handler of [...this.handlers]) handler(this.getState());
  }
}
