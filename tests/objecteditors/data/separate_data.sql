INSERT INTO "SO_ORDERS" values(1,'ƒyƒ“')
/
INSERT INTO "SO_ORDERS" values(2,'A&B')
/
