-- One low-stock threshold for the whole shop.
ALTER TABLE app_settings ADD COLUMN low_stock_threshold INTEGER;
